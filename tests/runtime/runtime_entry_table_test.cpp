// The declarations the runtime tests call the runtime through must agree with the entry table
// that lowering and the code generator call it through: same entries, same parameter words,
// same result. A disagreement stops the build of the tests.
#include <gtest/gtest.h>

#include <string_view>
#include <type_traits>

#include "ir/runtime_table.h"
#include "runtime_entries.h"

namespace {

// Maps a C++ parameter or result type to a table kind at compile time. void gives ZRV_RT_NONE, a
// pointer to char (const or not) gives ZRV_RT_STR, and any other pointer (char** or unsigned char*
// included) gives ZRV_RT_ADDR. Any 4-byte integer gives ZRV_RT_INT, so signedness is not compared.
// long double gives ZRV_RT_REAL, while float and double fall to 0xFF.
template <typename T>
constexpr uint8_t kind_of() {
    if constexpr (std::is_void_v<T>)
        return ZRV_RT_NONE;
    else if constexpr (std::is_pointer_v<T>)
        return std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char> ? ZRV_RT_STR : ZRV_RT_ADDR;
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 4)
        return ZRV_RT_INT;
    else if constexpr (std::is_same_v<T, long double>)
        return ZRV_RT_REAL;
    else
        return 0xFF;  // no kind of the table
}

// A code address travels as an int in the runtime's C declarations.
constexpr bool compatible(uint8_t table, uint8_t declared) {
    // The allowance runs one way only. A table CODE parameter declared as int passes, but a table
    // INT parameter declared as a pointer still fails.
    return table == declared || (table == ZRV_RT_CODE && declared == ZRV_RT_INT);
}

// Left undefined so that only the function-type specialisation below can be used; decltype of
// anything that is not a plain function type does not compile.
template <typename F>
struct signature;

template <typename R, typename... A>
struct signature<R(A...)> {
    // Runs in constant evaluation, so the table and zrv_runtime_entry_index must be usable there.
    // A negative index means the name is not in the table. The result kind is checked first, then
    // the parameter count, then each parameter in order.
    static constexpr bool matches(int index) {
        if (index < 0)
            return false;
        const zrv_rt_entry& entry = zrv_runtime_entries[index];
        if (!compatible(entry.result, kind_of<R>()) || entry.param_count != sizeof...(A))
            return false;
        // The trailing 0 keeps the array non-empty for functions with no parameters, where a
        // zero-length array would not compile; the loop never reads it.
        constexpr uint8_t declared[] = {kind_of<A>()..., 0};
        for (size_t i = 0; i < sizeof...(A); ++i)
            if (!compatible(entry.params[i], declared[i]))
                return false;
        return true;
    }
};

// One row per C declaration: the function's spelled name and whether its C++ type agrees with the
// table row of that name, both fixed at compile time.
struct declared_entry {
    std::string_view name;
    bool matches;
};

// The same token is both stringized for the table lookup and passed to decltype. A name missing
// from runtime_entries.h therefore stops compilation, and a name missing from the table makes
// matches false.
#define DECLARED(fn) \
    declared_entry { #fn, signature<decltype(fn)>::matches(zrv_runtime_entry_index(#fn)) }

// Every name here must exist in the table, or its matches is false and the static_assert below
// fails. The opposite direction, every table entry being listed here, is checked at run time by
// the first test.
constexpr declared_entry k_declared[] = {
    DECLARED(__ziva32_sdiv_i32),
    DECLARED(__ziva32_udiv_i32),
    DECLARED(__ziva32_srem_i32),
    DECLARED(__ziva32_pow_i32),
    DECLARED(__ziva32_lnot_i32),
    DECLARED(__ziva32_abs_i32),
    DECLARED(__ziva32_sgn_i32),
    DECLARED(__ziva32_max),
    DECLARED(__ziva32_min),
    DECLARED(__ziva32_iif),
    DECLARED(__ziva32_int_i32),
    DECLARED(__ziva32_fix_i32),
    DECLARED(__ziva32_round_i32),
    DECLARED(__ziva32_sqr),
    DECLARED(__ziva32_bits_assign),
    DECLARED(__ziva32_print_i32),
    DECLARED(__ziva32_print_crlf),
    DECLARED(__ziva32_print),
    DECLARED(__ziva32_print_str),
    DECLARED(__ziva32_print_zone),
    DECLARED(__ziva32_input),
    DECLARED(__ziva32_input_str),
    DECLARED(__ziva32_line_input),
    DECLARED(__ziva32_stdin),
    DECLARED(__ziva32_file_open),
    DECLARED(__ziva32_file_close),
    DECLARED(__ziva32_file_close_all),
    DECLARED(__ziva32_freefile),
    DECLARED(__ziva32_lof),
    DECLARED(__ziva32_loc),
    DECLARED(__ziva32_seek_func),
    DECLARED(__ziva32_eof),
    DECLARED(__ziva32_seek),
    DECLARED(__ziva32_file_lock),
    DECLARED(__ziva32_file_unlock),
    DECLARED(__ziva32_file_get),
    DECLARED(__ziva32_file_put),
    DECLARED(__ziva32_file_get_str),
    DECLARED(__ziva32_file_put_str),
    DECLARED(__ziva32_file_print_str),
    DECLARED(__ziva32_file_print_i32),
    DECLARED(__ziva32_file_print_crlf),
    DECLARED(__ziva32_file_print_zone),
    DECLARED(__ziva32_file_write),
    DECLARED(__ziva32_file_write_str),
    DECLARED(__ziva32_line_input_file),
    DECLARED(__ziva32_file_input_str),
    DECLARED(__ziva32_file_input_i32),
    DECLARED(__ziva32_kill),
    DECLARED(__ziva32_name_rename),
    DECLARED(__ziva32_filecopy),
    DECLARED(__ziva32_mkdir),
    DECLARED(__ziva32_chdir),
    DECLARED(__ziva32_rmdir),
    DECLARED(__ziva32_curdir),
    DECLARED(__ziva32_dir),
    DECLARED(__ziva32_dir_next),
    DECLARED(__ziva32_getattr),
    DECLARED(__ziva32_setattr_rt),
    DECLARED(__ziva32_console_color),
    DECLARED(__ziva32_console_locate),
    DECLARED(__ziva32_console_csrlin),
    DECLARED(__ziva32_console_pos),
    DECLARED(__ziva32_console_width),
    DECLARED(__ziva32_write_stmt),
    DECLARED(__ziva32_write_str),
    DECLARED(__ziva32_sin),
    DECLARED(__ziva32_cos),
    DECLARED(__ziva32_tan),
    DECLARED(__ziva32_atn),
    DECLARED(__ziva32_exp),
    DECLARED(__ziva32_log),
    DECLARED(__ziva32_rnd_i32),
    DECLARED(__ziva32_rnd),
    DECLARED(__ziva32_str_concat),
    DECLARED(__ziva32_str_compare),
    DECLARED(__ziva32_str_len),
    DECLARED(__ziva32_str_left),
    DECLARED(__ziva32_str_right),
    DECLARED(__ziva32_str_mid),
    DECLARED(__ziva32_str_mid_assign),
    DECLARED(__ziva32_str_mid_assign_len),
    DECLARED(__ziva32_str_val),
    DECLARED(__ziva32_str_str),
    DECLARED(__ziva32_str_chr),
    DECLARED(__ziva32_str_asc),
    DECLARED(__ziva32_str_ucase),
    DECLARED(__ziva32_str_lcase),
    DECLARED(__ziva32_str_trim),
    DECLARED(__ziva32_str_ltrim),
    DECLARED(__ziva32_str_rtrim),
    DECLARED(__ziva32_str_instr),
    DECLARED(__ziva32_str_instr_start),
    DECLARED(__ziva32_str_hex),
    DECLARED(__ziva32_str_bin),
    DECLARED(__ziva32_str_oct),
    DECLARED(__ziva32_str_string),
    DECLARED(__ziva32_str_space),
    DECLARED(__ziva32_str_format),
    DECLARED(__ziva32_str_tally),
    DECLARED(__ziva32_str_replace),
    DECLARED(__ziva32_str_reverse),
    DECLARED(__ziva32_str_field),
    DECLARED(__ziva32_str_parsestr),
    DECLARED(__ziva32_str_parsecount),
    DECLARED(__ziva32_str_parse_array),
    DECLARED(__ziva32_str_parse_str),
    DECLARED(__ziva32_str_parse_count),
    DECLARED(__ziva32_str_parse_stmt),
    DECLARED(__ziva32_str_join),
    DECLARED(__ziva32_str_split_count),
    DECLARED(__ziva32_str_remove),
    DECLARED(__ziva32_str_remain),
    DECLARED(__ziva32_str_verify),
    DECLARED(__ziva32_str_extract),
    DECLARED(__ziva32_pokestr),
    DECLARED(__ziva32_str_peekstr),
    DECLARED(__ziva32_str_copy),
    DECLARED(__ziva32_str_free),
    DECLARED(__ziva32_str_array_release),
    DECLARED(__ziva32_heap_live),
    DECLARED(__ziva32_heap_peak),
    DECLARED(__ziva32_command),
    DECLARED(__ziva32_timer),
    DECLARED(__ziva32_date),
    DECLARED(__ziva32_time),
    DECLARED(__ziva32_environ),
    DECLARED(__ziva32_data_add),
    DECLARED(__ziva32_data_read),
    DECLARED(__ziva32_data_restore),
    DECLARED(__ziva32_error),
    DECLARED(__ziva32_errclear),
    DECLARED(__ziva32_on_error),
    DECLARED(__ziva32_try_enter),
    DECLARED(__ziva32_try_exit),
    DECLARED(__ziva32_peek),
    DECLARED(__ziva32_err_code),
    DECLARED(__ziva32_is_ex_pending),
    DECLARED(__ziva32_redim),
    DECLARED(__ziva32_erase),
    DECLARED(__ziva32_memcpy),
    DECLARED(__ziva32_memset),
    DECLARED(__ziva32_obj_new),
    DECLARED(__ziva32_iunknown_queryinterface),
    DECLARED(__ziva32_iunknown_addref),
    DECLARED(__ziva32_iunknown_release),
    DECLARED(__ziva32_err_get),
    DECLARED(__ziva32_erl_get),
    DECLARED(__ziva32_erl_set),
    DECLARED(__ziva32_thread_create),
    DECLARED(__ziva32_thread_wait),
    DECLARED(__ziva32_thread_wait_ms),
    DECLARED(__ziva32_thread_status),
    DECLARED(__ziva32_thread_close),
    DECLARED(__ziva32_thread_suspend),
    DECLARED(__ziva32_thread_resume),
    DECLARED(__ziva32_thread_notify),
    DECLARED(__ziva32_net_timeout),
    DECLARED(__ziva32_tcp_open),
    DECLARED(__ziva32_tcp_open_client),
    DECLARED(__ziva32_tcp_accept),
    DECLARED(__ziva32_tcp_connect),
    DECLARED(__ziva32_tcp_send),
    DECLARED(__ziva32_tcp_recv),
    DECLARED(__ziva32_tcp_close),
    DECLARED(__ziva32_tcp_notify),
    DECLARED(__ziva32_udp_open),
    DECLARED(__ziva32_udp_send),
    DECLARED(__ziva32_udp_recv),
    DECLARED(__ziva32_udp_close),
    DECLARED(__ziva32_udp_notify),
    DECLARED(__ziva32_array_sort),
    DECLARED(__ziva32_array_scan),
    DECLARED(__ziva32_array_scan_str),
    DECLARED(__ziva32_array_insert),
    DECLARED(__ziva32_array_insert_str),
    DECLARED(__ziva32_array_delete),
    DECLARED(__ziva32_array_delete_str),
    DECLARED(__ziva32_arrayattr),
    DECLARED(__ziva32_crc32),
    DECLARED(__ziva32_hash),
    DECLARED(__ziva32_cbc),
    DECLARED(__ziva32_permut),
    DECLARED(__ziva32_shell),
    DECLARED(__ziva32_environ_set),
    DECLARED(__ziva32_globalmem_alloc),
    DECLARED(__ziva32_globalmem_free),
    DECLARED(__ziva32_globalmem_lock),
    DECLARED(__ziva32_globalmem_unlock),
    DECLARED(__ziva32_poke),
    DECLARED(__ziva32_dialog_new),
    DECLARED(__ziva32_dialog_show),
    DECLARED(__ziva32_dialog_show_modeless),
    DECLARED(__ziva32_dialog_show_modal),
    DECLARED(__ziva32_dialog_end),
    DECLARED(__ziva32_dialog_doevents),
    DECLARED(__ziva32_dialog_send),
    DECLARED(__ziva32_dialog_post),
    DECLARED(__ziva32_dialog_set_color),
    DECLARED(__ziva32_dialog_set_size),
    DECLARED(__ziva32_dialog_redraw),
    DECLARED(__ziva32_control_add),
    DECLARED(__ziva32_control_set_text),
    DECLARED(__ziva32_control_get_text),
    DECLARED(__ziva32_control_handle),
    DECLARED(__ziva32_graphic_window),
    DECLARED(__ziva32_graphic_attach),
    DECLARED(__ziva32_graphic_detach),
    DECLARED(__ziva32_graphic_get_dc),
    DECLARED(__ziva32_graphic_color),
    DECLARED(__ziva32_graphic_width),
    DECLARED(__ziva32_graphic_set_pos),
    DECLARED(__ziva32_graphic_redraw),
    DECLARED(__ziva32_graphic_clear),
    DECLARED(__ziva32_graphic_font),
    DECLARED(__ziva32_graphic_print),
    DECLARED(__ziva32_graphic_scale),
    DECLARED(__ziva32_graphic_line),
    DECLARED(__ziva32_graphic_circle),
    DECLARED(__ziva32_graphic_pset),
    DECLARED(__ziva32_graphic_paint),
    DECLARED(__ziva32_graphic_box),
    DECLARED(__ziva32_graphic_ellipse),
    DECLARED(__ziva32_graphic_arc),
    DECLARED(__ziva32_graphic_pie),
    DECLARED(__ziva32_graphic_polygon),
    DECLARED(__ziva32_graphic_get_pixel),
    DECLARED(__ziva32_graphic_copy),
    DECLARED(__ziva32_graphic_stretch),
    DECLARED(__ziva32_graphic_get_bits),
    DECLARED(__ziva32_graphic_set_bits),
    DECLARED(__ziva32_graphic_save),
    DECLARED(__ziva32_graphic_waitkey),
    DECLARED(__ziva32_graphic_inkey),
    DECLARED(__ziva32_graphic_input),
    DECLARED(__ziva32_fpu_init),
    DECLARED(__ziva32_real_to_i32),
    DECLARED(__ziva32_real_int),
    DECLARED(__ziva32_real_fix),
    DECLARED(__ziva32_real_round),
    DECLARED(__ziva32_real_abs),
    DECLARED(__ziva32_real_sgn),
    DECLARED(__ziva32_real_sqr),
    DECLARED(__ziva32_real_sin),
    DECLARED(__ziva32_real_cos),
    DECLARED(__ziva32_real_tan),
    DECLARED(__ziva32_real_atn),
    DECLARED(__ziva32_real_exp),
    DECLARED(__ziva32_real_log),
    DECLARED(__ziva32_real_pow),
    DECLARED(__ziva32_real_rnd),
    DECLARED(__ziva32_real_str),
    DECLARED(__ziva32_print_real),
    DECLARED(__ziva32_file_print_real),
    DECLARED(__ziva32_real_val),
    DECLARED(__ziva32_real_format),
    DECLARED(__ziva32_input_real),
    DECLARED(__ziva32_file_input_real),
    DECLARED(__ziva32_data_add_real),
    DECLARED(__ziva32_data_read_real),
    DECLARED(__ziva32_cleanup),
    DECLARED(__ziva32_exit)
};

// Reports only whether every row agrees, so the assertion message cannot say which entry differs;
// finding it means checking the rows one by one.
constexpr bool all_declarations_match() {
    for (const declared_entry& entry : k_declared)
        if (!entry.matches)
            return false;
    return true;
}

// Turns any disagreement into a build failure of this test file, before any test runs.
static_assert(all_declarations_match(), "a runtime declaration differs from its entry in ir/runtime_table.h");

// Searches the whole list for each table entry by name. The count check then catches a name listed
// twice here; a name listed here but absent from the table is already caught at compile time.
TEST(RuntimeEntryTable, EveryEntryIsDeclaredForTheTests) {
    for (const zrv_rt_entry& entry : zrv_runtime_entries) {
        bool declared = false;
        for (const declared_entry& candidate : k_declared)
            declared = declared || candidate.name == entry.name;
        EXPECT_TRUE(declared) << entry.name << " has no declaration in runtime_entries.h";
    }
    // Also ties zrv_runtime_entry_count to the number of rows actually iterated in
    // zrv_runtime_entries.
    EXPECT_EQ(std::size(k_declared), static_cast<size_t>(zrv_runtime_entry_count));
}

// Checks rules that hold for every entry whatever its signature: the name prefix, the cdecl
// convention, and the parameter-word limit.
TEST(RuntimeEntryTable, EntriesAreCdeclWithinTheWordLimit) {
    for (const zrv_rt_entry& entry : zrv_runtime_entries) {
        SCOPED_TRACE(entry.name);
        // rfind with position 0 can only match at the start, so the result is 0 exactly when the
        // name begins with "__ziva32_".
        EXPECT_EQ(std::string_view(entry.name).rfind("__ziva32_", 0), 0u);
        EXPECT_EQ(entry.convention, static_cast<uint32_t>(ZRV_IR_CALLCONV_CDECL));
        EXPECT_LE(entry.param_count, ZRV_RT_MAX_PARAMS);
        for (uint32_t i = 0; i < entry.param_count; ++i)
            EXPECT_NE(entry.params[i], ZRV_RT_NONE) << "parameter " << i;
    }
}

}  // namespace
