// Name selectors of the command families: the word after THREAD, DIALOG, CONTROL, GRAPHIC, TCP
// or UDP names the runtime entry point (or the keyword the lowering resolves). Words compare
// without regard to case; every result is a static text.
#include <cstddef>

#include "frontend/parser.h"
#include "frontend/parser_builtin_internal.h"

namespace {

// Maps one selector word to the callee text it stands for.
struct word_entry {
    const char* word;
    const char* callee;
};

// Maps a two-word selector, such as SET TEXT, to one callee.
struct pair_entry {
    const char* first;
    const char* second;
    const char* callee;
};

// One selector word with separate TCP and UDP callees; the protocol picks the column.
struct net_entry {
    const char* word;
    const char* tcp;
    const char* udp;
};

constexpr word_entry thread_words[] = {
    {"CREATE", "__ziva32_thread_create"}, {"SUSPEND", "__ziva32_thread_suspend"},
    {"RESUME", "__ziva32_thread_resume"}, {"CLOSE", "__ziva32_thread_close"},
    {"NOTIFY", "__ziva32_thread_notify"}, {"WAIT", "__ziva32_thread_wait"},
    {"STATUS", "__ziva32_thread_status"},
};
// With an unknown or missing word the THREAD statement falls back to the same callee as CREATE.
constexpr const char* thread_default = "__ziva32_thread_create";

// SET is listed so that the single-word selector gives SET's own default; the statement looks at
// the word after SET itself.
constexpr word_entry dialog_words[] = {
    {"END", "__ziva32_dialog_end"},         {"SHOW", "__ziva32_dialog_show"},
    {"DOEVENTS", "__ziva32_dialog_doevents"}, {"SEND", "__ziva32_dialog_send"},
    {"POST", "__ziva32_dialog_post"},       {"REDRAW", "__ziva32_dialog_redraw"},
    {"SET", "__ziva32_dialog_set_color"},
};
// No entry in the table names this default, so it is reached only when the word after DIALOG
// matches none of them.
constexpr const char* dialog_default = "__ziva32_dialog_new";

constexpr word_entry dialog_set_words[] = {
    {"COLOR", "__ziva32_dialog_set_color"},
    {"SIZE", "__ziva32_dialog_set_size"},
};
// This is the same callee as COLOR, so DIALOG SET with an unknown or missing second word sets the
// color.
constexpr const char* dialog_set_default = "__ziva32_dialog_set_color";

constexpr word_entry control_words[] = {
    {"HANDLE", "__ziva32_control_handle"},
};
// Both words must match. Any other SET or GET pair falls back to control_default, not to the
// single-word table.
constexpr pair_entry control_pairs[] = {
    {"SET", "TEXT", "__ziva32_control_set_text"},
    {"GET", "TEXT", "__ziva32_control_get_text"},
};
// The keyword itself, not a runtime name, is returned here, leaving the choice to the lowering.
constexpr const char* control_default = "CONTROL";

constexpr word_entry graphic_words[] = {
    {"ATTACH", "__ziva32_graphic_attach"},   {"LINE", "__ziva32_graphic_line"},
    {"CIRCLE", "__ziva32_graphic_circle"},   {"PSET", "__ziva32_graphic_pset"},
    {"PAINT", "__ziva32_graphic_paint"},     {"COLOR", "__ziva32_graphic_color"},
    {"PRINT", "__ziva32_graphic_print"},     {"BOX", "__ziva32_graphic_box"},
    {"ELLIPSE", "__ziva32_graphic_ellipse"}, {"ARC", "__ziva32_graphic_arc"},
    {"PIE", "__ziva32_graphic_pie"},         {"POLYGON", "__ziva32_graphic_polygon"},
    {"CLEAR", "__ziva32_graphic_clear"},     {"WIDTH", "__ziva32_graphic_width"},
    {"DETACH", "__ziva32_graphic_detach"},   {"REDRAW", "__ziva32_graphic_redraw"},
    {"FONT", "__ziva32_graphic_font"},       {"SAVE", "__ziva32_graphic_save"},
    {"COPY", "__ziva32_graphic_copy"},       {"SCALE", "__ziva32_graphic_scale"},
    {"STRETCH", "__ziva32_graphic_stretch"}, {"INPUT", "__ziva32_graphic_input"},
    {"WAITKEY$", "__ziva32_graphic_waitkey"}, {"INKEY$", "__ziva32_graphic_inkey"},
};
// A pair that matches none of these falls back to graphic_default, not to graphic_words.
constexpr pair_entry graphic_pairs[] = {
    {"SET", "POS", "__ziva32_graphic_set_pos"},   {"SET", "PIXEL", "__ziva32_graphic_set_pixel"},
    {"SET", "BITS", "__ziva32_graphic_set_bits"}, {"GET", "PIXEL", "__ziva32_graphic_get_pixel"},
    {"GET", "DC", "__ziva32_graphic_get_dc"},     {"GET", "BITS", "__ziva32_graphic_get_bits"},
};
// The default applies when the word after GRAPHIC matches no entry.
constexpr const char* graphic_default = "__ziva32_graphic_window";

// CONNECT and ACCEPT exist only as TCP entries; UDP statements use them too.
constexpr net_entry net_words[] = {
    {"OPEN", "__ziva32_tcp_open", "__ziva32_udp_open"},
    {"SEND", "__ziva32_tcp_send", "__ziva32_udp_send"},
    {"RECV", "__ziva32_tcp_recv", "__ziva32_udp_recv"},
    {"CLOSE", "__ziva32_tcp_close", "__ziva32_udp_close"},
    {"NOTIFY", "__ziva32_tcp_notify", "__ziva32_udp_notify"},
    {"CONNECT", "__ziva32_tcp_connect", "__ziva32_tcp_connect"},
    {"ACCEPT", "__ziva32_tcp_accept", "__ziva32_tcp_accept"},
    {"TIMEOUT", "__ziva32_net_timeout", "__ziva32_net_timeout"},
};

// Scans the table in order and takes the first entry whose word matches without regard to case. A
// null word never matches, so it gets the fallback. For example, a word written line selects
// __ziva32_graphic_line from graphic_words.
template <size_t N>
zrv_string_view select_word(const zrv_parser* parser, const word_entry (&table)[N], const zrv_token_entry* word, const char* fallback) {
    for (const word_entry& entry : table) {
        if (zrv_builtin_word_is(parser, word, entry.word))
            return zrv_sv(entry.callee);
    }
    return zrv_sv(fallback);
}

// Both words must match the same entry, and a null for either word means no match. For example,
// CONTROL SET COLOR matches no pair and gets "CONTROL".
template <size_t N>
zrv_string_view select_pair(const zrv_parser* parser, const pair_entry (&table)[N], const zrv_token_entry* first, const zrv_token_entry* second,
                            const char* fallback) {
    for (const pair_entry& entry : table) {
        if (zrv_builtin_word_is(parser, first, entry.first) && zrv_builtin_word_is(parser, second, entry.second))
            return zrv_sv(entry.callee);
    }
    return zrv_sv(fallback);
}

}  // namespace

zrv_string_view zrv_parser_get_dialog_helper(const zrv_parser* parser, const zrv_token_entry* word) {
    return select_word(parser, dialog_words, word, dialog_default);
}

zrv_string_view zrv_builtin_dialog_set_helper(const zrv_parser* parser, const zrv_token_entry* second) {
    return select_word(parser, dialog_set_words, second, dialog_set_default);
}

zrv_string_view zrv_parser_get_control_helper(const zrv_parser* parser, const zrv_token_entry* word) {
    return select_word(parser, control_words, word, control_default);
}

// A failed pair lookup gives the control default, not the one-word HANDLE entry.
zrv_string_view zrv_parser_get_control_double_helper(const zrv_parser* parser, const zrv_token_entry* first, const zrv_token_entry* second) {
    return select_pair(parser, control_pairs, first, second, control_default);
}

zrv_string_view zrv_parser_get_graphic_helper(const zrv_parser* parser, const zrv_token_entry* word) {
    return select_word(parser, graphic_words, word, graphic_default);
}

zrv_string_view zrv_parser_get_graphic_double_helper(const zrv_parser* parser, const zrv_token_entry* first, const zrv_token_entry* second) {
    return select_pair(parser, graphic_pairs, first, second, graphic_default);
}

zrv_string_view zrv_builtin_thread_helper(const zrv_parser* parser, const zrv_token_entry* word) {
    return select_word(parser, thread_words, word, thread_default);
}

// is_udp chooses the column of the matching entry. CONNECT, ACCEPT and TIMEOUT give the same
// callee for both protocols.
zrv_string_view zrv_builtin_net_helper(const zrv_parser* parser, bool is_udp, const zrv_token_entry* word) {
    for (const net_entry& entry : net_words) {
        if (zrv_builtin_word_is(parser, word, entry.word))
            return zrv_sv(is_udp ? entry.udp : entry.tcp);
    }
    // An unknown or missing word falls back to the first entry (OPEN) for the chosen protocol; for
    // example, UDP with an unknown word gives __ziva32_udp_open.
    return zrv_sv(is_udp ? net_words[0].udp : net_words[0].tcp);
}
