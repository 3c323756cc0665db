// The runtime's entry points as compiled programs call them: plain C names, cdecl. Shared by the
// host tests and the freestanding Windows check program, so it includes nothing.
#pragma once

// The type is incomplete here, so callers can only pass pointers to records they own.
struct rt_try_record;

extern "C" {
// Integers
int __ziva32_sdiv_i32(int a, int b);
// The host tests expect a zero divisor to give 0.
unsigned __ziva32_udiv_i32(unsigned a, unsigned b);
// The result takes the dividend's sign; the host tests expect 0 for a zero divisor and for INT_MIN
// % -1.
int __ziva32_srem_i32(int a, int b);
// The host tests expect results to wrap modulo 2^32, 0^0 to be 1, and negative exponents to give a
// truncated reciprocal.
int __ziva32_pow_i32(int a, int b);
// The host tests expect -1 for a zero argument and 0 for a nonzero one.
int __ziva32_lnot_i32(int a);
int __ziva32_abs_i32(int a);
int __ziva32_sgn_i32(int a);
int __ziva32_max(int a, int b);
int __ziva32_min(int a, int b);
// Being plain arguments, both a and b are computed before the call, whatever the flag.
int __ziva32_iif(int flag, int a, int b);
int __ziva32_int_i32(int a);
int __ziva32_fix_i32(int a);
int __ziva32_round_i32(int a);
// The host tests expect the floor of the square root, and 0 for negative arguments.
int __ziva32_sqr(int a);
// The host tests expect the shift to act modulo 32, and a zero width, a negative shift or a null p
// to change nothing.
void __ziva32_bits_assign(unsigned* p, int shift, int width, unsigned value);

// Console
void __ziva32_print_i32(int n);
void __ziva32_print_crlf(void);
void __ziva32_print(int n);
void __ziva32_print_str(const char* s);
// The text tests expect the console to be padded with spaces to the next 14-column zone.
void __ziva32_print_zone(void);
int __ziva32_input(int* out);
char* __ziva32_input_str(char** target);
char* __ziva32_line_input(char** target);
char* __ziva32_stdin(void);

// Files and console control
int __ziva32_file_open(const char* path, int n, int mode, int record_length);
int __ziva32_file_close(int n);
// The tests call this to empty the file table before resetting the shim.
void __ziva32_file_close_all(void);
int __ziva32_freefile(void);
int __ziva32_lof(int n);
int __ziva32_loc(int n);
int __ziva32_seek_func(int n);
int __ziva32_eof(int n);
void __ziva32_seek(int n, int position);
int __ziva32_file_lock(int n);
int __ziva32_file_unlock(int n);
int __ziva32_file_get(int n, int has_position, int position, void* target, int size);
int __ziva32_file_put(int n, int has_position, int position, const void* source, int size);
char* __ziva32_file_get_str(int n, int has_position, int position, char** target);
int __ziva32_file_put_str(int n, int has_position, int position, const char* s);
void __ziva32_file_print_str(int n, const char* s);
void __ziva32_file_print_i32(int n, int value);
void __ziva32_file_print_crlf(int n);
void __ziva32_file_print_zone(int n);
int __ziva32_file_write(int n, int value);
int __ziva32_file_write_str(int n, const char* s);
char* __ziva32_line_input_file(int n, char** target);
char* __ziva32_file_input_str(int n, char** target);
int __ziva32_file_input_i32(int n, int* target);
int __ziva32_kill(const char* path);
int __ziva32_name_rename(const char* from, const char* to);
int __ziva32_filecopy(const char* from, const char* to);
int __ziva32_mkdir(const char* path);
int __ziva32_chdir(const char* path);
int __ziva32_rmdir(const char* path);
char* __ziva32_curdir(void);
char* __ziva32_dir(const char* pattern);
char* __ziva32_dir_next(void);
int __ziva32_getattr(const char* path);
void __ziva32_setattr_rt(const char* path, int attributes);
void __ziva32_console_color(int fg, int bg);
void __ziva32_console_locate(int row, int col);
int __ziva32_console_csrlin(void);
int __ziva32_console_pos(void);
void __ziva32_console_width(int n);
void __ziva32_write_stmt(int value);
void __ziva32_write_str(const char* s);

// Maths in fixed point (1.0 is 10000) and random numbers
int __ziva32_sin(int a);
int __ziva32_cos(int a);
// Near a pole, the host tests accept a relative error of 1e-6 once the exact result reaches 1e6.
int __ziva32_tan(int a);
int __ziva32_atn(int a);
// Results beyond the int range saturate to INT_MAX, and deep underflow gives 0.
int __ziva32_exp(int a);
// Nonpositive arguments give 0.
int __ziva32_log(int a);
// Seeds the generator that both the integer and real RND entries draw from, so the same seed
// replays the same sequence.
int __ziva32_rnd_i32(int seed);
int __ziva32_rnd(void);

// Strings
char* __ziva32_str_concat(const char* a, const char* b);
int __ziva32_str_compare(const char* a, const char* b);
int __ziva32_str_len(const char* s);
char* __ziva32_str_left(const char* s, int n);
char* __ziva32_str_right(const char* s, int n);
char* __ziva32_str_mid(const char* s, int start, int count);
char* __ziva32_str_mid_assign(const char* s, int start, const char* src);
char* __ziva32_str_mid_assign_len(const char* s, int start, int count, const char* src);
int __ziva32_str_val(const char* s);
char* __ziva32_str_str(int n);
char* __ziva32_str_chr(int c);
int __ziva32_str_asc(const char* s);
char* __ziva32_str_ucase(const char* s);
char* __ziva32_str_lcase(const char* s);
char* __ziva32_str_trim(const char* s);
char* __ziva32_str_ltrim(const char* s);
char* __ziva32_str_rtrim(const char* s);
int __ziva32_str_instr(const char* hay, const char* needle);
int __ziva32_str_instr_start(const char* hay, const char* needle, int start);
char* __ziva32_str_hex(int n);
char* __ziva32_str_bin(int n);
char* __ziva32_str_oct(int n);
char* __ziva32_str_string(int n, int c);
char* __ziva32_str_space(int n);
char* __ziva32_str_format(int n, const char* mask);

// String toolkit
int __ziva32_str_tally(const char* s, const char* sub);
char* __ziva32_str_replace(const char* s, const char* find, const char* repl);
char* __ziva32_str_reverse(const char* s);
char* __ziva32_str_field(const char* s, const char* delims, int n);
char* __ziva32_str_parsestr(const char* s, int n, const char* delims);
int __ziva32_str_parsecount(const char* s, const char* delims);
int __ziva32_str_parse_array(const char* s, const char* delims, char** array);
char* __ziva32_str_parse_str(const char* s, int n, const char* delims);
int __ziva32_str_parse_count(const char* s, const char* delims);
int __ziva32_str_parse_stmt(const char* s, const char* delims, char** array);
char* __ziva32_str_join(const char* a, const char* b, const char* c);
int __ziva32_str_split_count(const char* s, const char* sep);
char* __ziva32_str_remove(const char* s, const char* sub);
char* __ziva32_str_remain(const char* s, const char* sub);
int __ziva32_str_verify(const char* s, const char* set);
char* __ziva32_str_extract(const char* s, const char* set);
void __ziva32_pokestr(void* address, const char* s);
char* __ziva32_str_peekstr(const void* address, int max);

// String memory
char* __ziva32_str_copy(const char* s);
void __ziva32_str_free(char* s);
void __ziva32_str_array_release(char** array, int keep);
int __ziva32_heap_live(void);
int __ziva32_heap_peak(void);

// Process information
char* __ziva32_command(void);
int __ziva32_timer(void);
char* __ziva32_date(void);
char* __ziva32_time(void);
char* __ziva32_environ(const char* name);

// DATA, errors, arrays, memory and objects
int __ziva32_data_add(int v);
// A real item is rounded half to even. One that does not fit gives 0 and sets ERR to 6, and a read
// past the last item gives 0.
int __ziva32_data_read(void);
// Rewinds so that the next read returns the first item again.
void __ziva32_data_restore(void);
// A single global: the tests write and read it directly between calls.
extern int __ziva32_err;
extern int __ziva32_erl;
extern int __ziva32_err_handler;
extern int __ziva32_resume_label;
int __ziva32_error(int n);
int __ziva32_try_enter(rt_try_record* record, int catch_address, int finally_address);
void __ziva32_try_exit(rt_try_record* record);
int __ziva32_peek(int address);
void __ziva32_errclear(void);
int __ziva32_on_error(int address);
int __ziva32_err_code(void);
int __ziva32_is_ex_pending(void);
void* __ziva32_redim(void** pvar, int lo, int hi, int elem_size, int preserve);
void __ziva32_erase(void** pvar);
void* __ziva32_memcpy(void* dst, const void* src, int n);
void* __ziva32_memset(void* dst, int value, int n);
void* __ziva32_obj_new(int size);
int __ziva32_iunknown_queryinterface(void* object);
int __ziva32_iunknown_addref(void* object);
int __ziva32_iunknown_release(void* object);
extern void* __ziva32_default_vtable[3];

// Threads, their own ERR and ERL
int __ziva32_err_get(void);
int __ziva32_erl_get(void);
void __ziva32_erl_set(int line);
int __ziva32_thread_create(int procedure, int parameter);
int __ziva32_thread_wait(int handle);
int __ziva32_thread_wait_ms(int handle, int milliseconds);
int __ziva32_thread_status(int handle);
int __ziva32_thread_close(int handle);
int __ziva32_thread_suspend(int handle);
int __ziva32_thread_resume(int handle);
int __ziva32_thread_notify(int handle, int window, int message);

// TCP and UDP
int __ziva32_net_timeout(int s, int milliseconds);
int __ziva32_tcp_open(int port);
int __ziva32_tcp_open_client(const char* address, int port);
int __ziva32_tcp_accept(int s);
int __ziva32_tcp_connect(int s, const char* address, int port);
int __ziva32_tcp_send(int s, const char* text);
char* __ziva32_tcp_recv(int s, int size);
int __ziva32_tcp_close(int s);
int __ziva32_tcp_notify(int s, int window, int message, int events);
int __ziva32_udp_open(int port);
int __ziva32_udp_send(int s, const char* address, int port, const char* text);
char* __ziva32_udp_recv(int s, int size);
int __ziva32_udp_close(int s);
int __ziva32_udp_notify(int s, int window, int message, int events);

// ARRAY statements and ARRAYATTR
int __ziva32_array_sort(void* data, int kind, int start, int descending);
int __ziva32_array_scan(void* data, int start, int value);
int __ziva32_array_scan_str(char** data, int start, const char* text);
int __ziva32_array_insert(void* data, int index, int value);
int __ziva32_array_insert_str(char** data, int index, const char* text);
int __ziva32_array_delete(void* data, int index);
int __ziva32_array_delete_str(char** data, int index);
int __ziva32_arrayattr(void* data, int kind);

// Checksums, combinatorics, processes and global memory
int __ziva32_crc32(const char* text, int initial);
char* __ziva32_hash(const char* text, int seed);
int __ziva32_cbc(int n, int k);
int __ziva32_permut(int n, int k);
int __ziva32_shell(const char* command);
int __ziva32_environ_set(const char* assignment);
int __ziva32_globalmem_alloc(int flags, int size);
int __ziva32_globalmem_free(int handle);
int __ziva32_globalmem_lock(int handle);
int __ziva32_globalmem_unlock(int handle);
int __ziva32_poke(int address, int value);

// Floating point (long double is the x87's 80-bit extended type on both targets)
void __ziva32_fpu_init(void);
// Ties round to even. A value outside the int range, including NaN and infinities, gives 0 and
// sets ERR to 6.
int __ziva32_real_to_i32(long double x);
// INT floors and FIX truncates; values too large to have a fraction come back unchanged.
long double __ziva32_real_int(long double x);
long double __ziva32_real_fix(long double x);
// Ties round to even on the stored binary value, and a negative places value rounds to tens,
// hundreds and so on.
long double __ziva32_real_round(long double x, int places);
long double __ziva32_real_abs(long double x);
int __ziva32_real_sgn(long double x);
// A negative argument gives 0 and sets ERR to 5, while -0 is returned with its sign.
long double __ziva32_real_sqr(long double x);
long double __ziva32_real_sin(long double x);
long double __ziva32_real_cos(long double x);
long double __ziva32_real_tan(long double x);
long double __ziva32_real_atn(long double x);
// Overflow gives INF and underflow gives 0, neither with an error.
long double __ziva32_real_exp(long double x);
// A nonpositive argument gives 0 and sets ERR to 5.
long double __ziva32_real_log(long double x);
// A negative base with a non-integer exponent gives 0 and sets ERR to 5, and 0 to a negative power
// gives INF. Integer exponents up to 2^63 + 1 keep their parity.
long double __ziva32_real_pow(long double x, long double y);
// Returns the next integer draw divided by 2^31, always in [0, 1).
long double __ziva32_real_rnd(void);
// The text follows the %LG layout with `digits` significant digits, except that -0 prints as 0;
// the special values print as INF, -INF and NAN.
char* __ziva32_real_str(long double x, int digits);
void __ziva32_print_real(long double x, int digits);
void __ziva32_file_print_real(int file, long double x, int digits);
// Results are correctly rounded to the 64-bit significand. &H, &O and &B prefixes are accepted,
// and a null pointer gives 0.
long double __ziva32_real_val(const char* s);
// Rounds half to even at the mask's decimal places and groups the integer part in threes.
char* __ziva32_real_format(long double x, const char* mask);
// Reads one line, stores the value through target when target is not null, and returns it; input
// past the end gives 0.
long double __ziva32_input_real(long double* target);
long double __ziva32_file_input_real(int file, long double* target);
// The item keeps its real kind, so reading it as real later gives the value back exactly.
int __ziva32_data_add_real(long double x);
// An integer item is returned as its exact real value, and a read past the end gives 0.
long double __ziva32_data_read_real(void);

// Process end
int __ziva32_cleanup(void);
void __ziva32_exit(int code);

// Dialogs, controls and graphic windows
int __ziva32_dialog_new(int parent, const char* title, int x, int y, int width, int height, int style, int ex_style);
int __ziva32_dialog_show(int dialog);
int __ziva32_dialog_show_modeless(int dialog, int callback);
int __ziva32_dialog_show_modal(int dialog, int callback);
int __ziva32_dialog_end(int dialog, int result);
int __ziva32_dialog_doevents(void);
int __ziva32_dialog_send(int window, int message, int wparam, int lparam);
int __ziva32_dialog_post(int window, int message, int wparam, int lparam);
int __ziva32_dialog_set_color(int dialog, int foreground, int background);
int __ziva32_dialog_set_size(int dialog, int width, int height);
int __ziva32_dialog_redraw(int dialog);
int __ziva32_control_add(const char* window_class, int parent, int id, const char* text, int x, int y, int width,
                         int height, int style, int ex_style, int callback);
int __ziva32_control_set_text(int dialog, int id, const char* text);
char* __ziva32_control_get_text(int dialog, int id);
int __ziva32_control_handle(int dialog, int id);
int __ziva32_graphic_window(const char* title, int x, int y, int width, int height);
int __ziva32_graphic_attach(int window);
int __ziva32_graphic_detach(void);
int __ziva32_graphic_get_dc(void);
int __ziva32_graphic_color(int foreground, int background);
int __ziva32_graphic_width(int width);
int __ziva32_graphic_set_pos(int x, int y);
int __ziva32_graphic_redraw(void);
int __ziva32_graphic_clear(int color);
int __ziva32_graphic_font(const char* face, int size);
int __ziva32_graphic_print(const char* text);
int __ziva32_graphic_scale(int x_factor, int y_factor);
int __ziva32_graphic_line(int dc, int x1, int y1, int x2, int y2, int color);
int __ziva32_graphic_circle(int dc, int cx, int cy, int radius, int color, int fill);
int __ziva32_graphic_pset(int dc, int x, int y, int color);
int __ziva32_graphic_paint(int dc, int x, int y, int fill, int border);
int __ziva32_graphic_box(int x1, int y1, int x2, int y2, int color, int fill);
int __ziva32_graphic_ellipse(int x1, int y1, int x2, int y2, int color, int fill);
int __ziva32_graphic_arc(int x1, int y1, int x2, int y2, int xs, int ys, int xe, int ye, int color);
int __ziva32_graphic_pie(int x1, int y1, int x2, int y2, int xs, int ys, int xe, int ye, int color, int fill);
int __ziva32_graphic_polygon(const int* points, int color, int fill);
int __ziva32_graphic_get_pixel(int x, int y);
int __ziva32_graphic_copy(int source, int x1, int y1, int x2, int y2, int dx, int dy, int rop);
int __ziva32_graphic_stretch(int source, int x1, int y1, int x2, int y2, int dx1, int dy1, int dx2, int dy2,
                             int rop);
char* __ziva32_graphic_get_bits(void);
int __ziva32_graphic_set_bits(const char* block);
int __ziva32_graphic_save(const char* path);
char* __ziva32_graphic_waitkey(void);
char* __ziva32_graphic_inkey(void);
char* __ziva32_graphic_input(void);
}
