// Built-in statement families, the assignment-or-call statement and the callee selectors,
// parsed from real token lists.
#include <gtest/gtest.h>

#include <string>

#include "parser_tree_render.h"

using zrv_parser_test::fixture;
using zrv_parser_test::text;

namespace {

// Expressions as the shared renderer shows them, except that a literal without text (a file
// number made by the parser) shows as #value.
std::string expr(const zrv_ast_module* module, zrv_node_id id) {
    // The literal test runs first and checks the pointer, so an id without a node falls through to
    // the checks below. Only parser-made literals have empty text. For example, "GET rec" shows
    // its file as "#1", while a typed "PRINT #2, x" keeps its text and renders as "2" through the
    // shared renderer.
    const zrv_ast_node* node = zrv_ast_node_at(module, id);
    if (node != nullptr && node->kind == ZRV_AST_LITERAL_EXPR && node->as.literal_expr.token.text.length == 0)
        return "#" + std::to_string(node->as.literal_expr.token.value.integer);
    // "-" marks an optional part the statement left empty, such as the file of a PRINT without
    // '#', or the duration of a bare SLEEP.
    if (id == ZRV_NODE_NONE)
        return "-";
    return zrv_parser_test::render(module, id);
}

// Renders each id in the buffer with expr and joins them with ", ". An empty buffer gives "", so a
// call without arguments shows as "[]".
std::string ids(const zrv_ast_module* module, const zrv_buffer& list) {
    std::string out;
    for (size_t i = 0; i < list.count; ++i)
        out += (i ? ", " : "") + expr(module, *zrv_buffer_at<zrv_node_id>(&list, i));
    return out;
}

// Joins string views with ", ". The ON statement uses it for its label list, which holds names
// rather than nodes.
std::string views(const zrv_buffer& list) {
    std::string out;
    for (size_t i = 0; i < list.count; ++i)
        out += (i ? ", " : "") + text(*zrv_buffer_at<zrv_string_view>(&list, i));
    return out;
}

// Layout is family(callee, [args][, to target][, last is TO target]). The "to" part appears only
// when to_target is non-empty, as for TCP and UDP ("tcp open 80 TO s" gives
// "net(__ziva32_tcp_open, [80], to s)"). DIALOG, CONTROL and GRAPHIC instead put the target into
// args and set target_last.
std::string call_layout(const char* family, const zrv_ast_module* module, const zrv_ast_call_stmt& call) {
    std::string out = std::string(family) + "(" + expr(module, call.callee) + ", [" + ids(module, call.args) + "]";
    if (call.to_target.length > 0)
        out += ", to " + text(call.to_target);
    if (call.form.target_last)
        out += ", last is TO target";
    return out + ")";
}

// The words that chose a DIALOG, CONTROL or GRAPHIC callee.
std::string form_words(const zrv_ast_call_stmt& call) {
    // The '|' is always written, so a missing second word still shows: "DIALOG SHOW h" gives
    // "SHOW|", and a bare GRAPHIC gives "|".
    return text(call.form.word) + "|" + text(call.form.second_word);
}

std::string print_items(const zrv_ast_module* module, const zrv_ast_print_stmt& print) {
    // The separators buffer holds one entry per item, indexed like items. Each value picks
    // nothing, ',' or ';'. For "PRINT a, b" the values are 1 and 0, so the loop builds "a," and
    // then " b", giving "a, b".
    static const char* const separators[] = {"", ",", ";"};
    std::string out;
    for (size_t i = 0; i < print.items.count; ++i) {
        out += (i ? " " : "") + expr(module, *zrv_buffer_at<zrv_node_id>(&print.items, i));
        out += separators[*zrv_buffer_at<uint32_t>(&print.separators, i)];
    }
    return out;
}

// A file expression takes precedence over the numeric file number. "CLOSE #f" renders "f", while a
// bare CLOSE has no file node and renders its stored number, 1.
std::string open_file(const zrv_ast_module* module, uint32_t number, zrv_node_id file) {
    return file != ZRV_NODE_NONE ? expr(module, file) : std::to_string(number);
}

// INPUT and READ targets: the name, or name=designator for an element or member.
std::string variable(const zrv_ast_module* module, zrv_string_view name, zrv_node_id target) {
    // "READ t.x" stores name t and a member target, rendered "t=member(t, x)". A plain variable
    // has no target node and shows only its name.
    return target == ZRV_NODE_NONE ? text(name) : text(name) + "=" + expr(module, target);
}

// A compact text for a statement node and, below it, the expressions it holds.
std::string statement(const zrv_ast_module* module, zrv_node_id id) {
    const zrv_ast_node* node = zrv_ast_node_at(module, id);
    if (node == nullptr)
        return "<none>";
    const auto& p = node->as;
    switch (node->kind) {
    case ZRV_AST_PRINT_STMT:
        // " | semi" is added when the parser set has_semicolon. In the cases shown, "PRINT a; b"
        // and a trailing ';' both set it, while comma-separated lists do not.
        return "print(" + expr(module, p.print_stmt->file) + " | " + print_items(module, *p.print_stmt) +
               (p.print_stmt->has_semicolon ? " | semi)" : ")");
    case ZRV_AST_SLEEP_STMT: return "sleep(" + expr(module, p.sleep_stmt.duration) + ")";
    case ZRV_AST_MSGBOX_STMT: return "msgbox(" + expr(module, p.msgbox_stmt.message) + ")";
    case ZRV_AST_OPEN_STMT:
        // is_output and mode are printed as raw integers. The expected strings in FileStatements
        // fix which number each FOR clause produces.
        return "open(" + expr(module, p.open_stmt.path) + ", output " + std::to_string(p.open_stmt.is_output) +
               ", mode " + std::to_string(p.open_stmt.mode) + ", file " +
               open_file(module, p.open_stmt.file_number, p.open_stmt.file) + ")";
    case ZRV_AST_CLOSE_STMT:
        return "close(" + open_file(module, p.close_stmt->file_number, p.close_stmt->file) + ")";
    case ZRV_AST_INPUT_STMT:
        return "input(" + expr(module, p.input_stmt.prompt) + ", " +
               variable(module, p.input_stmt.variable, p.input_stmt.target) + ")";
    case ZRV_AST_ON_STMT:
        return std::string("on(") + expr(module, p.on_stmt->selector) + (p.on_stmt->is_gosub ? ", gosub" : ", goto") +
               ", [" + views(p.on_stmt->labels) + "])";
    // All six command families share the call_stmt layout and differ only in the family label, so
    // a node kind that is wrongly chosen shows up as a wrong label.
    case ZRV_AST_CALL_STMT: return call_layout("call", module, *p.call_stmt);
    case ZRV_AST_THREAD_STMT: return call_layout("thread", module, *p.call_stmt);
    case ZRV_AST_DIALOG_STMT: return call_layout("dialog", module, *p.call_stmt);
    case ZRV_AST_CONTROL_STMT: return call_layout("control", module, *p.call_stmt);
    case ZRV_AST_GRAPHIC_STMT: return call_layout("graphic", module, *p.call_stmt);
    case ZRV_AST_NET_STMT: return call_layout("net", module, *p.call_stmt);
    // DATA items are stored as tokens, not nodes, and rendered by their source text. This is why
    // every DATA case counts a single node, even for "DATA 1, \"two\", 3.5".
    case ZRV_AST_DATA_STMT: {
        std::string out = "data(";
        for (size_t i = 0; i < p.data_stmt.items.count; ++i)
            out += (i ? " " : "") + text(zrv_buffer_at<zrv_token>(&p.data_stmt.items, i)->text);
        return out + ")";
    }
    case ZRV_AST_READ_STMT: return "read(" + variable(module, p.read_stmt.variable, p.read_stmt.target) + ")";
    case ZRV_AST_RESTORE_STMT: return "restore(" + text(p.restore_stmt.label) + ")";
    case ZRV_AST_ASSIGN_STMT:
        // The operator is rendered through assignment_text, so compound forms keep their spelling,
        // such as "+=" or "MOD=".
        return "assign(" + expr(module, p.assign_stmt.target) + " " + zrv_parser_test::assignment_text(p.assign_stmt.op) + " " +
               expr(module, p.assign_stmt.value) + ")";
    // Any kind not listed shows as its kind name in angle brackets. An unexpected node kind
    // therefore fails the comparison readably instead of silently.
    default: return std::string("<") + zrv_ast_kind_name(node->kind) + ">";
    }
}

// The tokens the statement left for the dispatcher, up to the line end.
std::string rest(const zrv_parser* parser) {
    // Peeks ahead from offset 0 without consuming, stopping at end of line, end of file or a null
    // entry. The null case covers a token list cut short without an EOF token. Tokens are joined
    // by single spaces, so "10, 20" shows as "10 , 20".
    std::string out;
    for (uint32_t n = 0;; ++n) {
        const zrv_token_entry* token = zrv_parser_peek_token(parser, n, false);
        if (token == nullptr || token->kind == ZRV_TOK_EOF || token->kind == ZRV_TOK_EOL)
            return out;
        out += (n ? " " : "") + text(zrv_parser_text(parser, token));
    }
}

// tree stays empty unless status is OK. rest, nodes and diagnostics are filled in every case, so
// failure cases can still be checked for their diagnostic count.
struct parsed {
    zrv_status status = ZRV_STATUS_OK;
    std::string tree;
    std::string rest;
    size_t nodes = 0;
    size_t diagnostics = 0;
};

// The source's first statement, read through the statement dispatcher as in a body.
parsed parse_statement(const std::string& source) {
    // Everything is turned into strings and counts before f goes out of scope, so the result holds
    // nothing that points into the fixture's module or parser.
    fixture f(source);
    parsed result;
    zrv_node_id id = ZRV_NODE_NONE;
    result.status = zrv_parser_parse_statement(f.parser(), &id);
    // The tree is rendered only on success, because on failure id may still be ZRV_NODE_NONE or
    // refer to a partial statement.
    if (result.status == ZRV_STATUS_OK)
        result.tree = statement(f.ast(), id);
    // Read after the statement parse, so it shows exactly where the statement stopped and what the
    // dispatcher would see next.
    result.rest = rest(f.parser());
    // Counts every node in the module, sub-expressions included. "SLEEP 100" makes the statement
    // and the literal, so the count is 2.
    result.nodes = f.node_count();
    result.diagnostics = f.diagnostic_count();
    return result;
}

// One row per source line, holding its expected rendering, node count and leftover tokens.
struct statement_case {
    const char* source;
    const char* tree;
    size_t nodes;      // every node the statement created
    const char* rest;  // what is left for the dispatcher
};

// Every case must parse with status OK and no diagnostics. EXPECT is used instead of ASSERT so one
// failing row does not hide the rest. Streaming the source names the failing case.
void expect_cases(const statement_case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const statement_case& c = cases[i];
        parsed result = parse_statement(c.source);
        EXPECT_EQ(result.status, ZRV_STATUS_OK) << c.source;
        EXPECT_EQ(result.tree, c.tree) << c.source;
        EXPECT_EQ(result.nodes, c.nodes) << c.source;
        EXPECT_EQ(result.rest, c.rest) << c.source;
        EXPECT_EQ(result.diagnostics, 0u) << c.source;
    }
}

}  // namespace

// "COLOR 14, 1" counts 4 nodes: statement, made callee and two literals. The list ends at the
// first token that is not a separator, so "PRINT a b" leaves "b" and "INPUT x, y" reads only x and
// leaves ", y".
TEST(ParserBuiltin, ConsoleStatements) {
    const statement_case cases[] = {
        {"PRINT a; b", "print(- | a; b | semi)", 3, ""},
        {"PRINT a, b", "print(- | a, b)", 3, ""},
        {"PRINT #2, x", "print(2 | x)", 3, ""},
        {"PRINT", "print(- | )", 1, ""},
        {"PRINT \"n=\"; n;", "print(- | \"n=\"; n; | semi)", 3, ""},
        {"PRINT a,", "print(- | a,)", 2, ""},
        {"PRINT #f + 1, x", "print((f + 1) | x)", 5, ""},
        {"PRINT a b", "print(- | a)", 2, "b"},
        {"PRINT a ELSE PRINT b", "print(- | a)", 2, "ELSE PRINT b"},
        {"SLEEP 100", "sleep(100)", 2, ""},
        {"SLEEP", "sleep(-)", 1, ""},
        {"MSGBOX \"hi\" & x$", "msgbox((\"hi\" & x$))", 4, ""},
        {"INPUT \"Name\"; n$", "input(\"Name\", n$)", 2, ""},
        {"INPUT ; x", "input(-, x)", 1, ""},
        {"INPUT x, y", "input(-, x)", 1, ", y"},
        {"COLOR 14, 1", "call(__ziva32_console_color, [14, 1])", 4, ""},
        {"COLOR 14", "call(__ziva32_console_color, [14])", 3, ""},
        {"LOCATE", "call(__ziva32_console_locate, [])", 2, ""},
        {"LOCATE r, c", "call(__ziva32_console_locate, [r, c])", 4, ""},
        {"WIDTH 80", "call(__ziva32_console_width, [80])", 3, ""},
    };
    // std::size keeps the count tied to the array, so adding a row needs no other change.
    expect_cases(cases, std::size(cases));
}

// Without '#', a bare number or a missing file becomes a made literal: "GET rec" gives "#1", and
// "PUT 5" takes 5 as the file. A bare CLOSE stores the number 1 with no node, so it counts only 1.
// "LEN = 8" after OPEN is left for the dispatcher.
TEST(ParserBuiltin, FileStatements) {
    const statement_case cases[] = {
        {"OPEN \"f.txt\" FOR OUTPUT AS #3", "open(\"f.txt\", output 1, mode 2, file 3)", 2, ""},
        {"OPEN \"f.txt\" FOR APPEND AS 2", "open(\"f.txt\", output 0, mode 3, file 2)", 2, ""},
        {"OPEN \"f.txt\"", "open(\"f.txt\", output 0, mode 0, file 1)", 2, ""},
        {"open p$ for input as #1", "open(p$, output 0, mode 1, file 1)", 2, ""},
        {"OPEN p$ FOR BINARY AS #ff", "open(p$, output 0, mode 4, file ff)", 3, ""},
        {"OPEN p$ FOR RANDOM AS f + 1", "open(p$, output 0, mode 5, file (f + 1))", 5, ""},
        {"OPEN p$ FOR SHARED AS 1 LEN = 8", "open(p$, output 0, mode 0, file 1)", 2, "LEN = 8"},
        {"CLOSE", "close(1)", 1, ""},
        {"CLOSE #2", "close(2)", 1, ""},
        {"CLOSE #f", "close(f)", 2, ""},
        {"CLOSE f", "close(f)", 2, ""},
        {"WRITE #1, a, b", "call(__ziva32_file_write, [#1, a, b])", 5, ""},
        {"WRITE a", "call(__ziva32_write_stmt, [a])", 3, ""},
        {"WRITE #f, \"x\"", "call(__ziva32_file_write, [f, \"x\"])", 4, ""},
        {"LINE INPUT a$", "call(__ziva32_line_input, [a$])", 3, ""},
        {"LINE INPUT #1, a$", "call(__ziva32_line_input_file, [#1, a$])", 4, ""},
        {"LINE INPUT #f, a$", "call(__ziva32_line_input_file, [f, a$])", 4, ""},
        {"INPUT #1, a, b$", "call(__ziva32_file_input_multi, [#1, a, b$])", 5, ""},
        {"INPUT #, a", "call(__ziva32_file_input_multi, [#1, a])", 4, ""},
        {"INPUT #f, a", "call(__ziva32_file_input_multi, [f, a])", 4, ""},
        {"GET #1, rec", "call(GET, [#1, rec])", 4, ""},
        {"GET rec", "call(GET, [#1, rec])", 4, ""},
        {"GET 2 rec", "call(GET, [#2, rec])", 4, ""},
        {"GET f, rec", "call(GET, [f, rec])", 4, ""},
        {"PUT #1, x + 1", "call(PUT, [#1, (x + 1)])", 6, ""},
        {"PUT x", "call(PUT, [#1, x])", 4, ""},
        {"PUT 5", "call(PUT, [#5])", 3, ""},
        {"PUT f, x", "call(PUT, [f, x])", 4, ""},
        {"SEEK #1, 100", "call(SEEK, [#1, 100])", 4, ""},
        {"SEEK #h", "call(SEEK, [h])", 3, ""},
        {"LOCK", "call(LOCK, [#1])", 3, ""},
        {"LOCK #3", "call(LOCK, [#3])", 3, ""},
        {"UNLOCK #f", "call(UNLOCK, [f])", 3, ""},
    };
    expect_cases(cases, std::size(cases));
}

// ON labels must be names: "ON x GOTO 10, 20" yields an empty list and leaves the numbers. ON
// ERROR GOTO becomes a call with ON as callee. "DATA 1, -2" stops before '-', since a DATA item is
// a single token.
TEST(ParserBuiltin, JumpsErrorsAndData) {
    const statement_case cases[] = {
        {"ON x GOSUB a, b, c", "on(x, gosub, [a, b, c])", 2, ""},
        {"ON k + 1 GOTO first", "on((k + 1), goto, [first])", 4, ""},
        {"ON x GOTO 10, 20", "on(x, goto, [])", 2, "10 , 20"},
        {"ON ERROR GOTO 0", "call(ON, [0])", 3, ""},
        {"ON ERROR GOTO handler", "call(ON, [handler])", 3, ""},
        {"ERROR 5", "call(ERROR, [5])", 3, ""},
        {"error code + 1", "call(error, [(code + 1)])", 5, ""},
        {"DATA 1, \"two\", 3.5", "data(1 \"two\" 3.5)", 1, ""},
        {"DATA 1, -2", "data(1)", 1, "- 2"},
        {"DATA red, &H10, #1/2/2024#", "data(red &H10 #1/2/2024#)", 1, ""},
        {"DATA", "data()", 1, ""},
        {"READ x$", "read(x$)", 1, ""},
        {"RESTORE", "restore()", 1, ""},
        {"RESTORE table", "restore(table)", 1, ""},
    };
    expect_cases(cases, std::size(cases));
}

// The words after the family keyword select the entry point. Unrecognised words fall back to a
// default: "GRAPHIC SET FOO 1" picks the window entry and keeps 1 as an argument. "TCP CLOSE s
// junk (1)" consumes its trailing tokens without adding nodes and leaves nothing behind.
TEST(ParserBuiltin, CommandFamiliesSelectTheirEntryPoint) {
    const statement_case cases[] = {
        {"THREAD CREATE MyThread(5) TO h", "thread(__ziva32_thread_create, [call(MyThread, [5]), h])", 6, ""},
        {"THREAD CLOSE h TO r", "thread(__ziva32_thread_close, [h, r])", 4, ""},
        {"thread wait h", "thread(__ziva32_thread_wait, [h])", 3, ""},
        {"THREAD Worker 1 2", "thread(__ziva32_thread_create, [1, 2])", 4, ""},
        {"DIALOG SET SIZE hDlg, 200, 100", "dialog(__ziva32_dialog_set_size, [hDlg, 200, 100])", 5, ""},
        {"DIALOG SET COLOR hDlg, 1", "dialog(__ziva32_dialog_set_color, [hDlg, 1])", 4, ""},
        {"DIALOG NEW 0, \"T\", 10, 20 TO hDlg",
         "dialog(__ziva32_dialog_new, [0, \"T\", 10, 20, hDlg], last is TO target)", 7, ""},
        {"DIALOG SHOW", "dialog(__ziva32_dialog_show, [])", 2, ""},
        {"dialog end hDlg", "dialog(__ziva32_dialog_end, [hDlg])", 3, ""},
        {"CONTROL SET TEXT hDlg, 1, t$", "control(__ziva32_control_set_text, [hDlg, 1, t$])", 5, ""},
        {"CONTROL GET TEXT hDlg, 1, t$", "control(__ziva32_control_get_text, [hDlg, 1, t$])", 5, ""},
        {"CONTROL HANDLE hDlg, 1", "control(__ziva32_control_handle, [hDlg, 1])", 4, ""},
        {"CONTROL ADD BUTTON, hDlg, 1", "control(CONTROL, [BUTTON, hDlg, 1])", 5, ""},
        {"CONTROL SET COLOR hDlg, 1", "control(CONTROL, [hDlg, 1])", 4, ""},
        {"GRAPHIC SET POS 10, 20", "graphic(__ziva32_graphic_set_pos, [10, 20])", 4, ""},
        {"GRAPHIC GET PIXEL x, y TO c", "graphic(__ziva32_graphic_get_pixel, [x, y, c], last is TO target)", 5, ""},
        {"GRAPHIC WINDOW \"w\", 0, 0", "graphic(__ziva32_graphic_window, [\"w\", 0, 0])", 5, ""},
        {"GRAPHIC", "graphic(__ziva32_graphic_window, [])", 2, ""},
        {"graphic box 1, 2", "graphic(__ziva32_graphic_box, [1, 2])", 4, ""},
        {"GRAPHIC LINE 1, 2", "graphic(__ziva32_graphic_line, [1, 2])", 4, ""},
        {"GRAPHIC WAITKEY$", "graphic(__ziva32_graphic_waitkey, [])", 2, ""},
        {"GRAPHIC GET DC", "graphic(__ziva32_graphic_get_dc, [])", 2, ""},
        {"GRAPHIC SET FOO 1", "graphic(__ziva32_graphic_window, [1])", 3, ""},
        {"UDP CONNECT s, \"1.2.3.4\", 80", "net(__ziva32_tcp_connect, [s, \"1.2.3.4\", 80])", 5, ""},
        {"UDP SEND s, a$, 9, t$", "net(__ziva32_udp_send, [s, a$, 9, t$])", 6, ""},
        {"tcp open 80 TO s", "net(__ziva32_tcp_open, [80], to s)", 3, ""},
        {"TCP RECV s, 100 TO buf$", "net(__ziva32_tcp_recv, [s, 100], to buf$)", 4, ""},
        {"TCP CLOSE s junk (1)", "net(__ziva32_tcp_close, [s])", 3, ""},
        {"TCP ACCEPT s TO a(1)", "net(__ziva32_tcp_accept, [s])", 3, ""},
        {"UDP RECV s, 10 TO b$ ELSE x = 1", "net(__ziva32_udp_recv, [s, 10], to b$)", 4, "ELSE x = 1"},
    };
    expect_cases(cases, std::size(cases));
}

// THREAD arguments may be separated by ','; STATUS has an entry of its own; TCP and UDP TIMEOUT
// set a socket's time limit. ARRAY SORT/SCAN/INSERT/DELETE are one statement each, calling the
// array entry with the array first (the identifier ARRAY becomes the callee: no node is added).
TEST(ParserBuiltin, ThreadNetAndArrayStatements) {
    // "ARRAY SORT a()" counts 4 nodes: statement, entry callee, and the call expression a() with
    // its own callee. "ARRAY = 2" parses as an assignment, and "ARRAY x" falls back to a plain
    // call.
    const statement_case cases[] = {
        {"THREAD WAIT h, 500 TO r", "thread(__ziva32_thread_wait, [h, 500, r])", 5, ""},
        {"THREAD STATUS h TO code", "thread(__ziva32_thread_status, [h, code])", 4, ""},
        {"UDP TIMEOUT s, 100", "net(__ziva32_net_timeout, [s, 100])", 4, ""},
        {"TCP TIMEOUT s, 100", "net(__ziva32_net_timeout, [s, 100])", 4, ""},
        {"ARRAY SORT a()", "call(__ziva32_array_sort, [call(a, [])])", 4, ""},
        {"array sort a(3), DESCEND", "call(__ziva32_array_sort, [call(a, [3]), DESCEND])", 6, ""},
        {"ARRAY SCAN a(), x + 1 TO where", "call(__ziva32_array_scan, [call(a, []), (x + 1), where])", 8, ""},
        {"ARRAY INSERT t$(2), \"kiwi\"", "call(__ziva32_array_insert, [call(t$, [2]), \"kiwi\"])", 6, ""},
        {"ARRAY DELETE a() ELSE x = 1", "call(__ziva32_array_delete, [call(a, [])])", 4, "ELSE x = 1"},
        {"SORT a()", "call(SORT, [call(a, [])])", 4, ""},
        {"ARRAY x", "call(ARRAY, [x])", 3, ""},
        {"ARRAY = 2", "assign(ARRAY = 2)", 3, ""},
    };
    expect_cases(cases, std::size(cases));
}

// The targets after TO: THREAD and ARRAY count them, the arguments before TO are the inputs.
TEST(ParserBuiltin, ResultTargetsAfterToAreCounted) {
    // args includes the targets after TO, and to_args counts just those. For "THREAD WAIT h, 100
    // TO r", 3 args minus 1 leaves h and 100 as the inputs.
    const struct {
        const char* source;
        size_t args;
        uint32_t to_args;
    } cases[] = {
        {"THREAD CREATE Worker(5) TO h", 2, 1},
        {"THREAD CREATE Worker(5) TO h(2)", 2, 1},
        {"THREAD WAIT h, 100 TO r", 3, 1},
        {"THREAD CLOSE h", 1, 0},
        {"ARRAY SCAN a(), 7 TO r.field", 3, 1},
        {"ARRAY SORT a()", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        fixture f(c.source);
        zrv_node_id id = ZRV_NODE_NONE;
        // ASSERT returns from the whole test, so a failed parse stops the loop before later rows
        // are checked or the null node is dereferenced.
        ASSERT_EQ(zrv_parser_parse_statement(f.parser(), &id), ZRV_STATUS_OK);
        const zrv_ast_node* node = zrv_ast_node_at(f.ast(), id);
        ASSERT_NE(node, nullptr);
        // THREAD and ARRAY statements both keep their data in call_stmt, so the same access works
        // for every row.
        EXPECT_EQ(node->as.call_stmt->args.count, c.args);
        EXPECT_EQ(node->as.call_stmt->to_args, c.to_args);
    }
}

// DIALOG, CONTROL and GRAPHIC: a trailing TO target (a variable, element or member) becomes the
// last argument and is marked; CALL before a procedure's name is dropped; MODAL and MODELESS after
// DIALOG SHOW are consumed. Without TO or CALL the trees stay as they were.
TEST(ParserBuiltin, GuiTargetsCallbacksAndShowModes) {
    // Only a single target after TO is marked as last. "DIALOG NEW 0, \"T\" TO a, b" keeps both a
    // and b as plain arguments with no marker.
    const statement_case cases[] = {
        {"GRAPHIC WINDOW \"w\", 0, 0, 9, 9 TO h",
         "graphic(__ziva32_graphic_window, [\"w\", 0, 0, 9, 9, h], last is TO target)", 8, ""},
        {"GRAPHIC GET DC TO d", "graphic(__ziva32_graphic_get_dc, [d], last is TO target)", 3, ""},
        {"GRAPHIC WAITKEY$ TO k$", "graphic(__ziva32_graphic_waitkey, [k$], last is TO target)", 3, ""},
        {"GRAPHIC GET PIXEL 1, 2 TO c(i)",
         "graphic(__ziva32_graphic_get_pixel, [1, 2, call(c, [i])], last is TO target)", 7, ""},
        {"CONTROL GET TEXT h, 5 TO r.name",
         "control(__ziva32_control_get_text, [h, 5, member(r, name)], last is TO target)", 6, ""},
        {"CONTROL ADD BUTTON, h, 1, \"OK\", 0, 0, 9, 9, CALL Clicked TO b",
         "control(CONTROL, [BUTTON, h, 1, \"OK\", 0, 0, 9, 9, Clicked, b], last is TO target)", 12, ""},
        {"DIALOG SHOW MODAL h, CALL DlgProc TO r",
         "dialog(__ziva32_dialog_show, [h, DlgProc, r], last is TO target)", 5, ""},
        {"DIALOG SHOW MODELESS h", "dialog(__ziva32_dialog_show, [h])", 3, ""},
        {"DIALOG NEW 0, \"T\" TO a, b", "dialog(__ziva32_dialog_new, [0, \"T\", a, b])", 6, ""},
        {"GRAPHIC BOX 1, 2, 3, 4 ELSE x", "graphic(__ziva32_graphic_box, [1, 2, 3, 4])", 6, "ELSE x"},
    };
    expect_cases(cases, std::size(cases));

    // Each row pairs a source line with the one or two words that chose its callee, joined by '|'.
    const struct {
        const char* source;
        const char* words;
    } words[] = {
        {"DIALOG SHOW MODAL h", "SHOW|MODAL"},
        {"dialog show modeless h", "show|modeless"},
        {"DIALOG SHOW h", "SHOW|"},
        {"DIALOG SET SIZE h, 1, 2", "SET|SIZE"},
        {"CONTROL ADD BUTTON, h", "ADD|"},
        {"CONTROL KILL h, 1", "KILL|"},
        {"GRAPHIC SET POS 1, 2", "SET|POS"},
        {"GRAPHIC BITMAP NEW", "BITMAP|"},
        {"GRAPHIC", "|"},
    };
    for (const auto& c : words) {
        SCOPED_TRACE(c.source);
        zrv_parser_test::fixture f(c.source);
        zrv_node_id id = ZRV_NODE_NONE;
        ASSERT_EQ(zrv_parser_parse_statement(f.parser(), &id), ZRV_STATUS_OK);
        // f.node(id) is dereferenced directly; the ASSERT on the line above guarantees that a
        // statement was produced.
        EXPECT_EQ(form_words(*f.node(id)->as.call_stmt), c.words);
    }
}

// A leading name or number without '=' becomes a call. "10 PRINT x" takes PRINT as the argument
// and leaves x. The parenthesised "MySub(1, 2)" counts one node more than "MySub 1, 2".
TEST(ParserBuiltin, AssignmentOrCall) {
    const statement_case cases[] = {
        {"x = 5", "assign(x = 5)", 3, ""},
        {"x += 1", "assign(x += 1)", 3, ""},
        {"n MOD= 3", "assign(n MOD= 3)", 3, ""},
        {"a.b = c(1)", "assign(member(a, b) = call(c, [1]))", 6, ""},
        {"FUNCTION = 2", "assign(FUNCTION = 2)", 3, ""},
        {"MySub 1, 2", "call(MySub, [1, 2])", 4, ""},
        {"MySub(1, 2)", "call(MySub, [1, 2])", 5, ""},
        {"MySub", "call(MySub, [])", 2, ""},
        {"MySub a; b", "call(MySub, [a, b])", 4, ""},
        {"obj.Show 1", "call(member(obj, Show), [1])", 4, ""},
        {"10 PRINT x", "call(10, [PRINT])", 3, "x"},
        {"END", "call(END, [])", 2, ""},
    };
    expect_cases(cases, std::size(cases));
}

// Built-in statements make their statement node first: the dump prints node ids, so the order
// in which a statement creates its nodes is visible.
TEST(ParserBuiltin, StatementNodeComesBeforeItsParts) {
    // Node ids in a fresh fixture start at 0 and follow creation order. WRITE makes its statement
    // as 0, then the callee as 1, the file literal as 2 and a as 3, which is what the following
    // checks expect.
    fixture f("WRITE #1, a");
    zrv_node_id id = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_parser_parse_write_stmt(f.parser(), &id), ZRV_STATUS_OK);
    EXPECT_EQ(id, 0u);
    const zrv_ast_node* node = f.node(id);
    EXPECT_EQ(node->as.call_stmt->callee, 1u);
    EXPECT_EQ(*zrv_buffer_at<zrv_node_id>(&node->as.call_stmt->args, 0), 2u);
    EXPECT_EQ(*zrv_buffer_at<zrv_node_id>(&node->as.call_stmt->args, 1), 3u);

    // A new fixture restarts ids at 0. The assignment is made after its target x (0) and value 1
    // (1), so its own id is 2.
    fixture assign("x = 1");
    ASSERT_EQ(zrv_parser_parse_assignment_or_call_stmt(assign.parser(), &id, false), ZRV_STATUS_OK);
    EXPECT_EQ(id, 2u);  // target and value come first
}

TEST(ParserBuiltin, SpansOfMadeNodes) {
    // Columns are 1-based, so the two leading spaces put GET at column 3. end_column 6 lies one
    // past the keyword's last letter. The made file literal and callee take the keyword's start
    // column, while rec begins at column 11.
    fixture f("  GET #1, rec");
    zrv_node_id id = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_parser_parse_get_stmt(f.parser(), &id), ZRV_STATUS_OK);
    const zrv_ast_node* stmt = f.node(id);
    EXPECT_EQ(stmt->span.start_column, 3u);
    EXPECT_EQ(stmt->span.end_column, 6u);  // the keyword only
    const zrv_ast_node* callee = f.node(stmt->as.call_stmt->callee);
    EXPECT_EQ(callee->span.start_column, 3u);
    const zrv_ast_node* file = f.node(*zrv_buffer_at<zrv_node_id>(&stmt->as.call_stmt->args, 0));
    EXPECT_EQ(file->span.start_column, 3u);
    EXPECT_EQ(file->as.literal_expr.token.kind, ZRV_TOK_INTEGER_LITERAL);
    EXPECT_EQ(file->as.literal_expr.token.value.integer, 1u);
    const zrv_ast_node* var = f.node(*zrv_buffer_at<zrv_node_id>(&stmt->as.call_stmt->args, 1));
    EXPECT_EQ(var->span.start_column, 11u);

    // "x = a + 1" is nine characters, so end_column 10 is again one past the last character. The
    // span covers the whole assignment.
    fixture a("x = a + 1");
    ASSERT_EQ(zrv_parser_parse_assignment_or_call_stmt(a.parser(), &id, false), ZRV_STATUS_OK);
    EXPECT_EQ(a.node(id)->span.start_column, 1u);
    EXPECT_EQ(a.node(id)->span.end_column, 10u);
}

// Statements that store into a variable also take an array element or a member as the target
// (instead of leaving the index to become a statement of its own).
TEST(ParserBuiltin, ElementAndMemberTargets) {
    // The node counts include the element or member expression. "READ v(i, 2)" counts 5:
    // statement, call expression, callee v, i and 2.
    const statement_case cases[] = {
        {"INPUT \"n\"; a(i)", "input(\"n\", a=call(a, [i]))", 5, ""},
        {"READ t.x", "read(t=member(t, x))", 3, ""},
        {"READ v(i, 2)", "read(v=call(v, [i, 2]))", 5, ""},
        {"LINE INPUT #1, lines$(n)", "call(__ziva32_line_input_file, [#1, call(lines$, [n])])", 6, ""},
        {"INPUT #1, a(1), b", "call(__ziva32_file_input_multi, [#1, call(a, [1]), b])", 7, ""},
        {"GET #2, rec.id", "call(GET, [#2, member(rec, id)])", 5, ""},
    };
    expect_cases(cases, std::size(cases));
}

// GET and PUT may give a byte position or record number before the variable, and NAME separates
// its two names with AS (these did not parse before, so their trees are new).
TEST(ParserBuiltin, PositionsAndRenames) {
    // CLOSE renders only its first file, yet the count of 3 shows that the later files still
    // produce nodes.
    const statement_case cases[] = {
        {"GET #1, 5, rec", "call(GET, [#1, 5, rec])", 5, ""},
        {"GET #f, i * 4, a(i)", "call(GET, [f, (i * 4), call(a, [i])])", 9, ""},
        {"PUT #1, p, x + 1", "call(PUT, [#1, p, (x + 1)])", 7, ""},
        {"NAME \"a\" AS \"b\"", "call(NAME, [\"a\", \"b\"])", 4, ""},
        {"NAME old$, new$", "call(NAME, [old$, new$])", 4, ""},
        {"CLOSE #1, f, 3", "close(1)", 3, ""},  // "#1, #" would be a date literal
    };
    expect_cases(cases, std::size(cases));
}

// ELSE and ELSEIF end every built-in statement, so that a single-line IF keeps its ELSE branch.
TEST(ParserBuiltin, ElseEndsTheStatement) {
    // Each statement stops at ELSE or ELSEIF and leaves it, with everything after it, in rest.
    const statement_case cases[] = {
        {"RESTORE ELSE RESTORE x", "restore()", 1, "ELSE RESTORE x"},
        {"GET #1 ELSE", "call(GET, [#1])", 3, "ELSE"},
        {"LINE INPUT ELSE", "call(__ziva32_line_input, [])", 2, "ELSE"},
        {"MSGBOX ELSE", "msgbox(-)", 1, "ELSE"},
        {"THREAD RESUME h ELSE THREAD SUSPEND h", "thread(__ziva32_thread_resume, [h])", 3, "ELSE THREAD SUSPEND h"},
        {"DIALOG SHOW ELSEIF", "dialog(__ziva32_dialog_show, [])", 2, "ELSEIF"},
        {"CLOSE ELSE", "close(1)", 1, "ELSE"},
    };
    expect_cases(cases, std::size(cases));
}

// An argument that fails inside PRINT, WRITE or a command family ends the list: the error is
// recorded and the statement is still returned. Elsewhere the error fails the statement.
TEST(ParserBuiltin, FailedArgumentEndsTheList) {
    // Tolerant rows still return OK with a tree, but leave exactly one diagnostic. The tree holds
    // only the arguments parsed before the failure.
    const struct {
        const char* source;
        const char* tree;
    } tolerant[] = {
        {"PRINT a, )", "print(- | a,)"},
        {"PRINT #)", "print(- | )"},
        {"WRITE 1, )", "call(__ziva32_write_stmt, [1])"},
        {"THREAD CREATE f, )", "thread(__ziva32_thread_create, [f])"},
        {"DIALOG NEW a, +", "dialog(__ziva32_dialog_new, [a])"},
        {"CONTROL ADD ), 1", "control(CONTROL, [])"},
        {"GRAPHIC BOX 1, )", "graphic(__ziva32_graphic_box, [1])"},
        {"TCP SEND s, ) TO x", "net(__ziva32_tcp_send, [s], to x)"},
    };
    for (const auto& c : tolerant) {
        parsed result = parse_statement(c.source);
        EXPECT_EQ(result.status, ZRV_STATUS_OK) << c.source;
        EXPECT_EQ(result.tree, c.tree) << c.source;
        EXPECT_EQ(result.diagnostics, 1u) << c.source;
    }
    // Strict rows must fail with a parse error and one diagnostic. Their tree is not checked,
    // because parse_statement renders one only on success.
    const char* strict[] = {"MySub 1, )", "x = )", "COLOR )", "ERROR", "SLEEP )", "ON ) GOTO a", "PUT #1, )"};
    for (const char* source : strict) {
        parsed result = parse_statement(source);
        EXPECT_EQ(result.status, ZRV_STATUS_PARSE_ERROR) << source;
        EXPECT_EQ(result.diagnostics, 1u) << source;
    }
}

TEST(ParserBuiltin, ErrorMessages) {
    // Each row gives a source, error code, message and 1-based column. A missing token is reported
    // one past the end: "INPUT" at column 6, "ON" at column 3.
    const zrv_parser_test::column_error_case cases[] = {
        {"INPUT \"Name\", n$", 1001, "expected ';' after prompt string", 13},
        {"LINE PRINT", 1001, "expected INPUT after LINE", 6},
        {"ON x JUMP a", 1001, "expected GOTO or GOSUB after ON expression", 6},
        {"ON ERROR RESUME NEXT", 1001, "expected GOTO after ON ERROR", 10},
        {"INPUT \"p\";", 1002, "expected variable name after INPUT", 11},
        {"INPUT", 1002, "expected variable name after INPUT", 6},
        {"READ 5", 1002, "expected variable name in READ", 6},
        {"ON ERROR GOTO \"x\"", 1002, "expected label or 0 after ON ERROR GOTO", 15},
        {"ON", 1003, "expected expression", 3},
    };
    // Runs each row through the statement dispatcher and expects exactly the one listed error.
    zrv_parser_test::expect_single_errors(zrv_parser_parse_statement, cases);
}

// A token list that stops right after ON (no end-of-file token): the error is reported at ON.
TEST(ParserBuiltin, MissingTokenAfterOnIsReportedAtOn) {
    const struct {
        const char* source;
        size_t keep;
        uint32_t code;
        const char* message;
    } cases[] = {
        {"  ON", 1, 1001, "expected ERROR or expression after ON"},
        {"  ON ERROR GOTO", 3, 1002, "expected label or 0 after ON ERROR GOTO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        fixture f(c.source);
        // Truncating the entry count leaves the list without its EOF token. keep = 1 retains only
        // ON, and keep = 3 retains ON ERROR GOTO. The error must then be placed at ON's column 3
        // rather than after a token that does not exist.
        zrv_token_list* tokens = const_cast<zrv_token_list*>(f.parser()->tokens);
        tokens->entries.count = c.keep;
        zrv_node_id id = ZRV_NODE_NONE;
        // The ON parser is called directly, so the dispatcher never sees the cut list.
        EXPECT_EQ(zrv_parser_parse_on_stmt(f.parser(), &id), ZRV_STATUS_PARSE_ERROR);
        zrv_parser_test::expect_single_error(f, c.code, c.message, 3);
    }
}

TEST(ParserBuiltin, MakeCallStmtFromExpr) {
    fixture f("f(1, 2)");
    zrv_node_id expr_id = ZRV_NODE_NONE;
    ASSERT_EQ(zrv_parser_parse_expression(f.parser(), &expr_id), ZRV_STATUS_OK);
    zrv_node_id stmt = ZRV_NODE_NONE;
    // The statement is built from an expression node that was already parsed, rather than from
    // tokens.
    ASSERT_EQ(zrv_parser_make_call_stmt_from_expr(f.parser(), expr_id, &stmt), ZRV_STATUS_OK);
    EXPECT_EQ(statement(f.ast(), stmt), "call(f, [1, 2])");
    // The statement owns a copy: the expression keeps its own list.
    EXPECT_EQ(f.node(expr_id)->as.call_expr.args.count, 2u);
    // Different data pointers show the argument buffers are distinct, so changing one list leaves
    // the other intact.
    EXPECT_NE(f.node(expr_id)->as.call_expr.args.data, f.node(stmt)->as.call_stmt->args.data);
    // 999 refers to no node in this small module, so the call is rejected with INVALID_ARGUMENT
    // instead of reading past the nodes.
    EXPECT_EQ(zrv_parser_make_call_stmt_from_expr(f.parser(), 999, &stmt), ZRV_STATUS_INVALID_ARGUMENT);
}

TEST(ParserBuiltin, NameSelectorsDefaultForMissingOrUnknownWords) {
    // With a null parser and null words each selector returns its family's default: the dialog new
    // entry, CONTROL for both control selectors, and the graphic window entry for both graphic
    // selectors.
    EXPECT_EQ(text(zrv_parser_get_dialog_helper(nullptr, nullptr)), "__ziva32_dialog_new");
    EXPECT_EQ(text(zrv_parser_get_control_helper(nullptr, nullptr)), "CONTROL");
    EXPECT_EQ(text(zrv_parser_get_control_double_helper(nullptr, nullptr, nullptr)), "CONTROL");
    EXPECT_EQ(text(zrv_parser_get_graphic_helper(nullptr, nullptr)), "__ziva32_graphic_window");
    EXPECT_EQ(text(zrv_parser_get_graphic_double_helper(nullptr, nullptr, nullptr)), "__ziva32_graphic_window");

    // Mixed-case words still match ("Redraw", "Set text"). The same GET BITS pair names an entry
    // for GRAPHIC but falls back to CONTROL for CONTROL. A null second word after SET falls back
    // to the window entry.
    fixture f("Redraw Set text GET bits");
    const zrv_token_entry* redraw = zrv_parser_peek_token(f.parser(), 0, false);
    const zrv_token_entry* set = zrv_parser_peek_token(f.parser(), 1, false);
    const zrv_token_entry* text_word = zrv_parser_peek_token(f.parser(), 2, false);
    const zrv_token_entry* get = zrv_parser_peek_token(f.parser(), 3, false);
    const zrv_token_entry* bits = zrv_parser_peek_token(f.parser(), 4, false);
    EXPECT_EQ(text(zrv_parser_get_dialog_helper(f.parser(), redraw)), "__ziva32_dialog_redraw");
    EXPECT_EQ(text(zrv_parser_get_graphic_helper(f.parser(), redraw)), "__ziva32_graphic_redraw");
    EXPECT_EQ(text(zrv_parser_get_control_helper(f.parser(), redraw)), "CONTROL");
    EXPECT_EQ(text(zrv_parser_get_control_double_helper(f.parser(), set, text_word)), "__ziva32_control_set_text");
    EXPECT_EQ(text(zrv_parser_get_control_double_helper(f.parser(), get, bits)), "CONTROL");
    EXPECT_EQ(text(zrv_parser_get_graphic_double_helper(f.parser(), get, bits)), "__ziva32_graphic_get_bits");
    EXPECT_EQ(text(zrv_parser_get_graphic_double_helper(f.parser(), set, nullptr)), "__ziva32_graphic_window");
}
