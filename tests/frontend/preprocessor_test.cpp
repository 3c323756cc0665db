// The preprocessor on files in a temporary directory: includes, macros, conditional lines and
// the errors it reports.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "support/options.h"
#include "frontend/lexer.h"
#include "frontend/preprocessor.h"

namespace {

using files_map = std::map<std::string, std::string>;

// One preprocessor run over main.bas and the other files, all written into a fresh directory.
class pp_run {
public:
    // Writes each file under the fresh directory, creating its parent first so names like
    // "sub/a.inc" work; for "main.bas" the parent is the directory itself, which mkdir -p accepts.
    // Include directories are given relative to that directory and rewritten to full paths.
    // options_ is handed views of these strings through push, so they are kept in members declared
    // before options_. The main file is registered before zrv_pp_init, and its status is only
    // checked later in process().
    explicit pp_run(const files_map& files, const std::vector<std::string>& include_dirs = {},
           const std::vector<std::string>& defines = {}, uint32_t max_depth = 0)
        : include_dirs_(include_dirs), defines_(defines) {
        for (const auto& [name, text] : files) {
            std::string path = dir_.file(name);
            // Cuts at the last '/', e.g. "<dir>/inc/deep/a.inc" gives "<dir>/inc/deep".
            std::string parent = path.substr(0, path.rfind('/'));
            zrv_test::run("mkdir -p " + zrv_test::quote(parent));
            zrv_test::write_file(path, text);
        }
        zrv_build_options_init_defaults(&options_);
        // Zero keeps the default include depth; IncludesNestedBeyondTheLimit passes 4 and 3 to
        // move the limit either side of its chain.
        if (max_depth != 0)
            options_.max_include_depth = max_depth;
        for (std::string& dir : include_dirs_) {
            // Rewrites the stored string in place, e.g. "inc" becomes "<dir>/inc", so the view
            // pushed next points at the full path.
            dir = dir_.file(dir);
            push(&options_.include_dirs, dir);
        }
        for (const std::string& symbol : defines_)
            push(&options_.defines, symbol);
        zrv_diag_engine_init(&diag_);
        zrv_source_manager_init(&sources_, &options_);
        main_path_ = dir_.file("main.bas");
        // The status is kept rather than asserted here; process() reports it, so a failed
        // registration shows up in the test that runs.
        add_status_ = zrv_source_manager_add_file(&sources_, zrv_sv(main_path_.c_str()), 1, 0, &main_id_);
        zrv_pp_init(&pp_, &options_, &sources_, &diag_);
    }
    // Releases in the reverse order of the initialisation in the constructor, the preprocessor
    // first because it was set up over the other three.
    ~pp_run() {
        zrv_pp_release(&pp_);
        zrv_source_manager_release(&sources_);
        zrv_diag_engine_release(&diag_);
        zrv_build_options_release(&options_);
    }
    pp_run(const pp_run&) = delete;
    pp_run& operator=(const pp_run&) = delete;

    // Built-in and -D macros, then the main file.
    zrv_status process() {
        // EXPECT rather than ASSERT, so the steps below still run and the returned status shows
        // how the run ended.
        EXPECT_EQ(add_status_, ZRV_STATUS_OK);
        // Built-ins, then -D symbols, then the main file, each only if the step before succeeded.
        // A bad -D symbol therefore fails before any file is read, which is why BadDefineSymbol
        // sees a diagnostic with no file and position 0:0.
        zrv_status status = zrv_pp_define_builtin_macros(&pp_);
        if (status == ZRV_STATUS_OK)
            status = zrv_pp_define_symbols(&pp_, &options_.defines);
        if (status == ZRV_STATUS_OK)
            status = zrv_pp_process_file(&pp_, main_id_);
        return status;
    }

    // Output token texts separated by spaces, each line end as a newline; no end-of-file token.
    std::string rendered() const {
        std::string text;
        bool line_start = true;
        for (size_t i = 0; i < pp_.output.count; ++i) {
            const zrv_token* token = zrv_buffer_at<zrv_token>(&pp_.output, i);
            if (token->kind == ZRV_TOK_EOF)
                continue;
            if (token->kind == ZRV_TOK_EOL) {
                text += "\n";
                line_start = true;
                continue;
            }
            if (!line_start)
                text += " ";
            text += zrv_test::text(token->text);
            line_start = false;
        }
        return text;
    }

    // The recorded diagnostic as "code name:line:col" with the file's name in the directory.
    std::string diagnostic() const {
        if (diag_.records.count != 1)
            return "records: " + std::to_string(diag_.records.count);
        const zrv_diagnostic* record = zrv_buffer_at<zrv_diagnostic>(&diag_.records, 0);
        std::string where = "-";
        if (const zrv_source_file* file = zrv_source_manager_get(&sources_, record->span.file_id))
            where = zrv_test::text(file->normalized_path).substr(normalized_dir().size());
        return std::to_string(record->code) + " " + where + ":" + std::to_string(record->span.start_line) + ":" +
               std::to_string(record->span.start_column);
    }

    // Message of the first record, or empty when nothing was reported, so it can always be
    // appended to a failing assertion.
    std::string message() const {
        if (diag_.records.count == 0)
            return "";
        return zrv_test::text(zrv_buffer_at<zrv_diagnostic>(&diag_.records, 0)->message);
    }

    const zrv_buffer& output() const { return pp_.output; }
    // Non-const access so the list tests can call zrv_pp_define_builtin_macros and
    // zrv_pp_preprocess_list themselves instead of process().
    zrv_preprocessor* pp() { return &pp_; }
    const zrv_source_manager& sources() const { return sources_; }
    uint32_t main_id() const { return main_id_; }
    const zrv_build_options* options() const { return &options_; }

private:
    // A buffer with element_size 0 is treated as not yet set up and is initialised for string
    // views on first use. Only a view of text is pushed, so text must live as long as the buffer
    // is read.
    static void push(zrv_buffer* list, const std::string& text) {
        if (list->element_size == 0)
            zrv_buffer_init_for<zrv_string_view>(list, 0);
        zrv_buffer_push(list, zrv_sv(text.c_str()));
    }
    // Directory part of the main file's normalized path, keeping the trailing '/':
    // "/tmp/d/main.bas" gives "/tmp/d/". It is the prefix diagnostic() strips.
    std::string normalized_dir() const {
        const zrv_source_file* main = zrv_source_manager_get(&sources_, main_id_);
        std::string path = zrv_test::text(main->normalized_path);
        return path.substr(0, path.rfind('/') + 1);
    }

    // Declared first, so the directory exists before the constructor body writes into it and is
    // removed only after everything else is released.
    zrv_test::temp_dir dir_;
    // Own the strings whose views sit in options_.include_dirs and options_.defines, and are
    // destroyed after options_ since they are declared before it.
    std::vector<std::string> include_dirs_;
    std::vector<std::string> defines_;
    std::string main_path_;
    zrv_build_options options_{};
    zrv_diag_engine diag_{};
    zrv_source_manager sources_{};
    zrv_preprocessor pp_{};
    zrv_status add_status_ = ZRV_STATUS_OK;
    uint32_t main_id_ = 0;
};

// One table row: the files to write, the expected rendering, -I directories relative to the
// temporary directory, and -D symbols as "NAME" or "NAME=replacement".
struct output_case {
    const char* name;
    files_map files;
    std::string expected;
    std::vector<std::string> include_dirs = {};
    std::vector<std::string> defines = {};
};

// Each case gets its own pp_run, so no macros, once-only marks or files carry over. The ASSERT
// returns from this function, so a case that fails to process ends the remaining cases of the
// table.
void check_outputs(const std::vector<output_case>& cases) {
    for (const output_case& c : cases) {
        SCOPED_TRACE(c.name);
        pp_run run(c.files, c.include_dirs, c.defines);
        ASSERT_EQ(run.process(), ZRV_STATUS_OK) << run.message();
        EXPECT_EQ(run.rendered(), c.expected);
    }
}

}  // namespace

// Include directives vanish and the included lines stand where they were; ONCE marks the file, so
// even a later plain #INCLUDE of it adds nothing.
TEST(PreprocessorIncludes, FilesTakeThePlaceOfTheirDirectives) {
    check_outputs({
        {"in order",
         {{"main.bas", "a\n#INCLUDE \"one.inc\"\nb\n#INCLUDE \"two.inc\"\nc\n"}, {"one.inc", "x1\n"}, {"two.inc", "x2\n"}},
         "a\nx1\nb\nx2\nc\n"},
        {"once-only, also for a later include without ONCE",
         {{"main.bas", "#INCLUDE ONCE \"lib.inc\"\n#include once \"lib.inc\"\n#INCLUDE \"lib.inc\"\nz\n"},
          {"lib.inc", "l\n"}},
         "l\nz\n"},
        {"without ONCE a file may come twice", {{"main.bas", "#INCLUDE \"l.inc\"\n#INCLUDE \"l.inc\"\n"}, {"l.inc", "l\n"}},
         "l\nl\n"},
        {"nested, relative to the including file",
         {{"main.bas", "#INCLUDE \"sub/a.inc\"\nm\n"}, {"sub/a.inc", "a\n#INCLUDE \"b.inc\"\n"}, {"sub/b.inc", "b\n"}},
         "a\nb\nm\n"},
        {"through -I, quoted and in angle brackets",
         {{"main.bas", "#INCLUDE \"q.inc\"\n#INCLUDE <deep/a.inc>\n"}, {"inc/q.inc", "q\n"}, {"inc/deep/a.inc", "d\n"}},
         "q\nd\n",
         {"inc"}},
        {"the including file's directory before -I",
         {{"main.bas", "#INCLUDE \"x.inc\"\n"}, {"x.inc", "here\n"}, {"inc/x.inc", "there\n"}},
         "here\n",
         {"inc"}},
        {"a last line without line end does not run into the next",
         {{"main.bas", "#INCLUDE \"t.inc\"\nb"}, {"t.inc", "x = 1"}},
         "x = 1\nb"},
        {"other directives pass on", {{"main.bas", "#COMPILE EXE\n#DIM ALL\nx\n"}}, "#COMPILE EXE\n#DIM ALL\nx\n"},
    });
}

TEST(PreprocessorIncludes, IncludedTokensNameTheirFile) {
    pp_run run(files_map{{"main.bas", "a\n#INCLUDE \"sub/one.inc\"\n"}, {"sub/one.inc", "\n  x\n"}});
    ASSERT_EQ(run.process(), ZRV_STATUS_OK);
    const zrv_token* x = zrv_buffer_at<zrv_token>(&run.output(), 3);
    ASSERT_EQ(zrv_test::text(x->text), "x");
    const zrv_source_file* file = zrv_source_manager_get(&run.sources(), x->span.file_id);
    ASSERT_NE(file, nullptr);
    EXPECT_NE(x->span.file_id, run.main_id());
    EXPECT_TRUE(zrv_test::text(file->normalized_path).ends_with("/sub/one.inc"));
    EXPECT_EQ(x->span.start_line, 2u);
    EXPECT_EQ(x->span.start_column, 3u);
}

// Names match without regard to case ("N" and "n"), but typed names like N$ and text inside
// strings are not uses.
TEST(PreprocessorMacros, UsesAreReplaced) {
    // In the -D row, a bare "FLAG" stands for 1 and the text after '=' is the replacement, so
    // "LIMIT=10 * 2" renders as "10 * 2".
    check_outputs({
        {"object-like", {{"main.bas", "#DEFINE N 5\nPRINT N, n\n"}}, "PRINT 5 , 5\n"},
        {"arguments", {{"main.bas", "#DEFINE ADD(a, b) a + b\nx = ADD(1, 2 * 3)\n"}}, "x = 1 + 2 * 3\n"},
        {"parentheses and commas inside an argument",
         {{"main.bas", "#DEFINE FIRST(a, b) a\nx = FIRST(f(1, 2), 3)\n"}},
         "x = f ( 1 , 2 )\n"},
        {"an empty argument keeps its place", {{"main.bas", "#DEFINE F(a, b) a + b\nx = F(, 2)\n"}}, "x = + 2\n"},
        {"macros in a replacement", {{"main.bas", "#DEFINE TWO 2\n#DEFINE FOUR TWO * TWO\nx = FOUR\n"}},
         "x = 2 * 2\n"},
        {"macros in an argument", {{"main.bas", "#DEFINE SQ(v) v * v\n#DEFINE N 3\nx = SQ(N)\n"}}, "x = 3 * 3\n"},
        {"a macro naming itself stops", {{"main.bas", "#DEFINE X X + 1\ny = X\n"}}, "y = X + 1\n"},
        {"variadic with a named rest", {{"main.bas", "#DEFINE V(a, rest...) a: rest\nV(1, 2, 3)\n"}},
         "1 : 2 , 3\n"},
        {"variadic with a bare ellipsis",
         {{"main.bas", "#DEFINE V(a, ...) [__VA_ARGS__]\nV(1, 2, 3)\nV(1)\n"}},
         "[ 2 , 3 ]\n[ ]\n"},
        {"no parameters, with or without parentheses", {{"main.bas", "#DEFINE NOW() 7\nx = NOW + NOW()\n"}},
         "x = 7 + 7\n"},
        {"a space before the parenthesis makes a replacement", {{"main.bas", "#DEFINE P (1 + 2)\nx = P\n"}},
         "x = ( 1 + 2 )\n"},
        {"only where defined, until UNDEF", {{"main.bas", "a = N\n#DEFINE N 1\nb = N\n#UNDEF N\nc = N\n"}},
         "a = N\nb = 1\nc = N\n"},
        {"the same definition twice", {{"main.bas", "#DEFINE N 1\n#DEFINE N 1\nx = N\n"}}, "x = 1\n"},
        {"comments stay out of a replacement", {{"main.bas", "#DEFINE N 1 ' one\nx = N + 1 ' two\n"}},
         "x = 1 + 1 ' two\n"},
        {"typed names and strings are left alone", {{"main.bas", "#DEFINE N 1\nN$ = \"N\"\n"}}, "N$ = \"N\"\n"},
        {"across files",
         {{"main.bas", "#DEFINE A 1\n#INCLUDE \"m.inc\"\ny = B\n"}, {"m.inc", "#DEFINE B 2\nx = A\n"}},
         "x = 1\ny = 2\n"},
        {"built-in", {{"main.bas", "x = __ZRV32__\n"}}, "x = 1\n"},
        {"-D symbols", {{"main.bas", "x = FLAG + LIMIT\ns = MSG\n"}}, "x = 1 + 10 * 2\ns = \"hi\"\n", {},
         {"FLAG", "LIMIT=10 * 2", "MSG=\"hi\""}},
    });
}

// Tokens are x(0), =(1), __ZRV32__(2), +(3), ONE(4); both replacements must arrive as integer
// literals carrying the value 1, not just the text "1".
TEST(PreprocessorMacros, ReplacementTokensCarryDecodedValues) {
    pp_run run(files_map{{"main.bas", "x = __ZRV32__ + ONE\n"}}, {}, {"ONE"});
    ASSERT_EQ(run.process(), ZRV_STATUS_OK);
    // Indexes 2 and 4 are the two macro uses counted above.
    for (size_t index : {2u, 4u}) {
        const zrv_token* token = zrv_buffer_at<zrv_token>(&run.output(), index);
        SCOPED_TRACE(index);
        EXPECT_EQ(token->kind, ZRV_TOK_INTEGER_LITERAL);
        EXPECT_EQ(token->value.integer, 1u);
        EXPECT_EQ(token->span.file_id, run.main_id());  // a built-in replacement points at its use
    }
}

// With DEBUG defined the output is d, nothing for NOT DEBUG, and o from the #ELSE of #IF 0,
// because UNDEFINED_NAME counts as false rather than as an error; without DEBUG it is r, n, o.
TEST(PreprocessorConditionals, SelectLines) {
    const std::string source = "#IF DEBUG\nd\n#ELSE\nr\n#ENDIF\n#IF NOT DEBUG\nn\n#ENDIF\n#IF 0\nz\n#ELSE\n"
                               "#IF UNDEFINED_NAME\nu\n#ELSE\no\n#ENDIF\n#ENDIF\n";
    check_outputs({
        {"defined", {{"main.bas", source}}, "d\no\n", {}, {"DEBUG"}},
        {"not defined", {{"main.bas", source}}, "r\nn\no\n"},
        {"skipped lines define and include nothing",
         {{"main.bas", "#IF 0\n#DEFINE N 1\n#INCLUDE \"missing.inc\"\n#IF ANY + THING\n#ENDIF\n#ENDIF\nx = N\n"}},
         "x = N\n"},
    });
}

TEST(PreprocessorErrors, ReportedWithTheirPlace) {
    struct error_case {
        const char* name;
        files_map files;
        zrv_status status;
        std::string diagnostic;
    };
    const std::vector<error_case> cases = {
        {"missing include", {{"main.bas", "a\n#INCLUDE \"nope.inc\"\n"}}, ZRV_STATUS_NOT_FOUND, "1101 main.bas:2:10"},
        {"missing include inside an included file",
         {{"main.bas", "#INCLUDE \"sub/a.inc\"\n"}, {"sub/a.inc", "\n#INCLUDE <gone.inc>\n"}},
         ZRV_STATUS_NOT_FOUND, "1101 sub/a.inc:2:10"},
        {"include cycle", {{"main.bas", "#INCLUDE \"a.inc\"\n"}, {"a.inc", "#INCLUDE \"main.bas\"\n"}},
         ZRV_STATUS_LIMIT_EXCEEDED, "1103 a.inc:1:10"},
        {"no file name", {{"main.bas", "#INCLUDE\n"}}, ZRV_STATUS_PARSE_ERROR, "1104 main.bas:1:9"},
        {"unclosed angle form", {{"main.bas", "#INCLUDE <a.inc\n"}}, ZRV_STATUS_PARSE_ERROR, "1104 main.bas:1:10"},
        {"text after the name", {{"main.bas", "#INCLUDE \"a\" b\n"}, {"a", ""}}, ZRV_STATUS_PARSE_ERROR,
         "1104 main.bas:1:14"},
        {"too few arguments", {{"main.bas", "#DEFINE F(a, b) a\n\nx = F(1)\n"}}, ZRV_STATUS_PARSE_ERROR,
         "1107 main.bas:3:5"},
        {"too many arguments", {{"main.bas", "#DEFINE F(a) a\nx = F(1, 2)\n"}}, ZRV_STATUS_PARSE_ERROR,
         "1107 main.bas:2:5"},
        {"too few for a variadic macro", {{"main.bas", "#DEFINE V(a, b, c...) a\nx = V(1)\n"}},
         ZRV_STATUS_PARSE_ERROR, "1107 main.bas:2:5"},
        {"parameters but no arguments", {{"main.bas", "#DEFINE F(a) a\nx = F + 1\n"}}, ZRV_STATUS_PARSE_ERROR,
         "1107 main.bas:2:5"},
        {"wrong arguments in an included file",
         {{"main.bas", "#DEFINE F(a) a\n#INCLUDE \"u.inc\"\n"}, {"u.inc", "\n y = F()\n y = F(1, 2)\n"}},
         ZRV_STATUS_PARSE_ERROR, "1107 u.inc:3:6"},
        {"arguments not closed on the line", {{"main.bas", "#DEFINE F(a) a\nx = F(1\n)\n"}},
         ZRV_STATUS_PARSE_ERROR, "1108 main.bas:2:5"},
        {"definition without a name", {{"main.bas", "#DEFINE 1 2\n"}}, ZRV_STATUS_PARSE_ERROR, "1105 main.bas:1:9"},
        {"typed macro name", {{"main.bas", "#DEFINE A$ 2\n"}}, ZRV_STATUS_PARSE_ERROR, "1105 main.bas:1:9"},
        {"bad parameter list", {{"main.bas", "#DEFINE F(a$) a\n"}}, ZRV_STATUS_PARSE_ERROR, "1105 main.bas:1:11"},
        {"different second definition", {{"main.bas", "#DEFINE N 1\n#DEFINE N 2\n"}}, ZRV_STATUS_PARSE_ERROR,
         "1106 main.bas:2:9"},
        {"unsupported condition", {{"main.bas", "#IF A AND B\n#ENDIF\n"}}, ZRV_STATUS_PARSE_ERROR,
         "1109 main.bas:1:5"},
        {"ELSE without IF", {{"main.bas", "x\n#ELSE\n"}}, ZRV_STATUS_PARSE_ERROR, "1110 main.bas:2:1"},
        {"IF without ENDIF in its file",
         {{"main.bas", "#INCLUDE \"i.inc\"\n#ENDIF\n"}, {"i.inc", "#IF 1\n"}},
         ZRV_STATUS_PARSE_ERROR, "1110 i.inc:1:1"},
    };
    // diagnostic() demands exactly one record, so each case also checks that processing stopped at
    // the first error.
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.name);
        pp_run run(c.files);
        EXPECT_EQ(run.process(), c.status);
        EXPECT_EQ(run.diagnostic(), c.diagnostic) << run.message();
    }
}

// The message lists the including file's directory (sub/) and each -I directory; "more/" is given
// with a trailing slash but is expected to appear as "/more'".
TEST(PreprocessorErrors, MissingIncludeNamesTheDirectoriesSearched) {
    pp_run run(files_map{{"main.bas", "#INCLUDE \"sub/a.inc\"\n"}, {"sub/a.inc", "#INCLUDE \"lib.inc\"\n"}}, {"inc", "more/"});
    EXPECT_EQ(run.process(), ZRV_STATUS_NOT_FOUND);
    std::string message = run.message();
    EXPECT_TRUE(message.starts_with("include file 'lib.inc' not found; searched the current directory, '")) << message;
    for (const char* directory : {"/sub/'", "/inc'", "/more'"})
        EXPECT_NE(message.find(directory), std::string::npos) << directory << " in " << message;
}

// main includes 1.inc, and each n.inc includes the next up to 4.inc, four include levels in all.
TEST(PreprocessorErrors, IncludesNestedBeyondTheLimit) {
    files_map files{{"main.bas", "#INCLUDE \"1.inc\"\n"}};
    for (int level = 1; level <= 3; ++level)
        files[std::to_string(level) + ".inc"] = "#INCLUDE \"" + std::to_string(level + 1) + ".inc\"\n";
    files["4.inc"] = "x\n";
    {
        // With a limit of 4 the whole chain fits and only 4.inc's line comes out.
        pp_run run(files, {}, {}, 4);
        EXPECT_EQ(run.process(), ZRV_STATUS_OK);
        EXPECT_EQ(run.rendered(), "x\n");
    }
    // With a limit of 3 the directive in 3.inc would open a fourth level, so the error points at
    // its file name, column 10.
    pp_run run(files, {}, {}, 3);
    EXPECT_EQ(run.process(), ZRV_STATUS_LIMIT_EXCEEDED);
    EXPECT_EQ(run.diagnostic(), "1102 3.inc:1:10");
}

// M0 is "end" and each Mi names M(i-1); using M(chain-1) takes chain replacements to reach "end".
// A chain equal to ZRV_PP_MAX_EXPANSION_DEPTH must succeed, one more must fail with code 1111.
TEST(PreprocessorErrors, ReplacementsNestedTooDeeply) {
    for (uint32_t chain : {ZRV_PP_MAX_EXPANSION_DEPTH, ZRV_PP_MAX_EXPANSION_DEPTH + 1}) {
        SCOPED_TRACE(chain);
        std::string source = "#DEFINE M0 end\n";
        for (uint32_t i = 1; i < chain; ++i)
            source += "#DEFINE M" + std::to_string(i) + " M" + std::to_string(i - 1) + "\n";
        source += "x = M" + std::to_string(chain - 1) + "\n";
        pp_run run(files_map{{"main.bas", source}});
        bool fits = chain <= ZRV_PP_MAX_EXPANSION_DEPTH;
        EXPECT_EQ(run.process(), fits ? ZRV_STATUS_OK : ZRV_STATUS_LIMIT_EXCEEDED);
        if (fits)
            EXPECT_EQ(run.rendered(), "x = end\n");
        else
            EXPECT_EQ(run.diagnostic().substr(0, 5), "1111 ");
    }
}

TEST(PreprocessorErrors, BadDefineSymbol) {
    // An empty name, a typed name, a name starting with a digit and a name with a space are each
    // rejected before the file is read.
    for (const char* symbol : {"", "A$", "1=2", "A B"}) {
        SCOPED_TRACE(symbol);
        pp_run run(files_map{{"main.bas", "x\n"}}, {}, {symbol});
        EXPECT_EQ(run.process(), ZRV_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(run.diagnostic(), "1105 -:0:0");
    }
}

// The driver's path: a list without directives or macros stays where it is, untouched.
TEST(PreprocessorList, ProgramWithoutDirectivesIsNotCopied) {
    // Defines the built-ins by hand, as process() would, then lexes main.bas to a compact list and
    // preprocesses it in place. Whether the list was replaced is seen from its entries' data
    // pointer: untouched for plain lines, replaced for a use of the built-in (written in lower
    // case) or a directive line.
    struct list_case {
        const char* source;
        bool replaced;
    };
    for (const list_case& c : std::vector<list_case>{{"x = 1\ny = n + N$\n", false},
                                                     {"x = __zrv32__\n", true},
                                                     {"x = 1\n#PRAGMA a\n", true}}) {
        SCOPED_TRACE(c.source);
        pp_run run(files_map{{"main.bas", c.source}});
        ASSERT_EQ(zrv_pp_define_builtin_macros(run.pp()), ZRV_STATUS_OK);
        zrv_lexer lexer{};
        zrv_token_list tokens{};
        ASSERT_EQ(zrv_lexer_init(&lexer, run.options(), zrv_source_manager_get(&run.sources(), run.main_id()), nullptr),
                  ZRV_STATUS_OK);
        ASSERT_EQ(zrv_lexer_lex_all(&lexer, &tokens), ZRV_STATUS_OK);
        const void* before = tokens.entries.data;
        size_t count = zrv_token_list_count(&tokens);
        ASSERT_EQ(zrv_pp_preprocess_list(run.pp(), run.main_id(), &tokens), ZRV_STATUS_OK);
        EXPECT_EQ(tokens.entries.data != before, c.replaced);
        // Replaced or not, the list must still end with the end-of-file token.
        const zrv_token_entry* last = zrv_token_list_at(&tokens, zrv_token_list_count(&tokens) - 1);
        EXPECT_EQ(last->kind, ZRV_TOK_EOF);
        if (!c.replaced) {
            EXPECT_EQ(zrv_token_list_count(&tokens), count);
        }
        zrv_token_list_release(&tokens);
    }
}

namespace {

// The main file's output as whole tokens, by the driver's path: the lexer's token list,
// preprocessed in place, expanded again.
std::vector<zrv_token> list_output(pp_run* run, zrv_status* status) {
    // Each step runs only if the previous one succeeded, and the list and lexer are released on
    // every path. Each entry is expanded back into a whole token so it can be compared field by
    // field with process() output.
    std::vector<zrv_token> out;
    zrv_lexer lexer{};
    zrv_token_list tokens{};
    *status = zrv_pp_define_builtin_macros(run->pp());
    if (*status == ZRV_STATUS_OK)
        *status = zrv_lexer_init(&lexer, run->options(), zrv_source_manager_get(&run->sources(), run->main_id()), nullptr);
    if (*status == ZRV_STATUS_OK)
        *status = zrv_lexer_lex_all(&lexer, &tokens);
    if (*status == ZRV_STATUS_OK)
        *status = zrv_pp_preprocess_list(run->pp(), run->main_id(), &tokens);
    for (size_t i = 0; *status == ZRV_STATUS_OK && i < zrv_token_list_count(&tokens); ++i) {
        zrv_token token{};
        EXPECT_EQ(zrv_token_list_expand(&tokens, zrv_token_list_at(&tokens, i), &token), ZRV_STATUS_OK);
        out.push_back(token);
    }
    zrv_token_list_release(&tokens);
    zrv_lexer_release(&lexer);
    return out;
}

}  // namespace

// The driver preprocesses the lexer's compact list a line at a time; the program it gives the
// parser must be exactly the one the preprocessor makes from the whole file's tokens, token for
// token (kind, flags, place, text, value), with the same diagnostics.
TEST(PreprocessorList, LineByLineGivesTheWholeFilesOutput) {
    // A 70002-character string literal, so the comparison also covers a token whose text is very
    // long.
    const std::string long_text = "\"" + std::string(70000, 'a') + "\"";
    // Besides directives and macros, the cases cover CRLF line ends, a last line without a line
    // end, an #IF left open and a missing include; the last two compare only status and
    // diagnostic.
    const std::vector<files_map> cases = {
        {{"main.bas", "#COMPILE EXE\nx = 1.5 + &H10\ny = x + 2\n"}},
        {{"main.bas", "#DEFINE TWO 2\nx = TWO\ny = 3 ' TWO\n#DEFINE ADD(a, b) ((a) + (b))\nz = ADD(x, TWO) * 2\n"}},
        {{"main.bas", "#DEFINE FLAG\n#IF FLAG\na = 1\n#ELSE\na = NOPE\n#IF 1\nb = 2\n#ENDIF\n#ENDIF\nc = 3"}},
        {{"main.bas", "x = 1\r\n#INCLUDE \"inc.bas\"\r\ny = K + __ZRV32__\r\n"}, {"inc.bas", "#DEFINE K 7\nz = K"}},
        {{"main.bas", "#DIM ALL\ns = " + long_text + "\nt = 1\n"}},
        {{"main.bas", "start:\n  #PRAGMA x\n  GOTO start ' loop\n"}},
        {{"main.bas", "#IF 1\nx = 1\n"}},
        {{"main.bas", "#INCLUDE \"missing.bas\"\nx = 1\n"}},
    };
    for (const files_map& files : cases) {
        SCOPED_TRACE(files.at("main.bas").substr(0, 60));
        pp_run whole(files);
        zrv_status whole_status = whole.process();
        pp_run lines(files);
        zrv_status lines_status = ZRV_STATUS_OK;
        std::vector<zrv_token> got = list_output(&lines, &lines_status);
        // The statuses must agree first; for a failing case only the diagnostics are compared,
        // since the outputs need not be complete.
        ASSERT_EQ(lines_status, whole_status);
        EXPECT_EQ(lines.diagnostic(), whole.diagnostic());
        if (whole_status != ZRV_STATUS_OK)
            continue;
        // Both token sequences include the end-of-file token, so the counts must match exactly.
        ASSERT_EQ(got.size(), whole.output().count);
        for (size_t i = 0; i < got.size(); ++i) {
            const zrv_token& want = *zrv_buffer_at<zrv_token>(&whole.output(), i);
            const zrv_token& have = got[i];
            SCOPED_TRACE("token " + std::to_string(i) + " '" + zrv_test::text(want.text) + "'");
            EXPECT_EQ(have.kind, want.kind);
            EXPECT_EQ(have.flags, want.flags);
            EXPECT_EQ(zrv_test::text(have.text), zrv_test::text(want.text));
            EXPECT_EQ(have.span.file_id, want.span.file_id);
            EXPECT_EQ(have.span.start_line, want.span.start_line);
            EXPECT_EQ(have.span.start_column, want.span.start_column);
            EXPECT_EQ(have.span.start_offset, want.span.start_offset);
            EXPECT_EQ(have.span.end_line, want.span.end_line);
            EXPECT_EQ(have.span.end_column, want.span.end_column);
            EXPECT_EQ(have.span.end_offset, want.span.end_offset);
            // Values are compared only for literal kinds, since for other kinds the value fields
            // carry nothing the test relies on.
            if (want.kind == ZRV_TOK_INTEGER_LITERAL) {
                EXPECT_EQ(have.value.integer, want.value.integer);
            }
            if (want.kind == ZRV_TOK_REAL_LITERAL) {
                EXPECT_EQ(have.value.real.mantissa, want.value.real.mantissa);
                EXPECT_EQ(have.value.real.sign_exponent, want.value.real.sign_exponent);
            }
            if (want.kind == ZRV_TOK_STRING_LITERAL) {
                EXPECT_EQ(zrv_test::text(have.value.string), zrv_test::text(want.value.string));
            }
        }
    }
}
