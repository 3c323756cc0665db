// The preprocessor in a compile: included files and macros reach the parser, -I and -D reach the
// preprocessor, and its errors are printed with excerpts and stop the run before any output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_support.h"

namespace {

using zrv_test::command_result;
using zrv_test::file_exists;
using zrv_test::read_file;
using zrv_test::run_compiler;
using zrv_test::temp_dir;
using zrv_test::write_file;

// The TYPE and the SUB are both used by kMain, so a program analyses only when both reach the
// parser.
const char* const kLibrary = "TYPE Point\n  x AS LONG\n  y AS LONG\nEND TYPE\nSUB Helper(BYVAL n AS LONG)\n"
                             "  PRINT n\nEND SUB\n";
const char* const kMain = "FUNCTION ZRMAIN() AS LONG\n  DIM p AS Point\n  Helper 1\nEND FUNCTION\n";

// The AST dump of a file in dir, compiled from working directory cwd with extra arguments.
std::string ast_of(const temp_dir& dir, const std::string& cwd, const std::vector<std::string>& arguments) {
    // Callers' arguments come first, then --emit-ast and an absolute -o path in dir, so the dump
    // lands in dir whatever the working directory is.
    std::vector<std::string> all = arguments;
    all.insert(all.end(), {"--emit-ast", "-o", dir.file("out.ast.txt")});
    command_result r = run_compiler(all, cwd);
    // Every call must succeed with an empty stderr, so the comparisons below are only between
    // successful compiles.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return read_file(dir.file("out.ast.txt"));
}

}  // namespace

TEST(Preprocess, LibraryIncludedTwiceOnceOnlyParsesLikeTheFlattenedProgram) {
    temp_dir dir;
    write_file(dir.file("flat.bas"), std::string(kLibrary) + kMain);
    write_file(dir.file("lib.inc"), kLibrary);
    // Two ONCE includes of the same file. If the second added anything, Point and Helper would be
    // declared twice and the dump would differ from flat.
    write_file(dir.file("prog.bas"), "#INCLUDE ONCE \"lib.inc\"\n#INCLUDE ONCE \"lib.inc\"\n" + std::string(kMain));
    std::string flat = ast_of(dir, dir.path(), {"flat.bas"});
    // Guards against an empty reference dump, which would make the equality below trivial.
    ASSERT_NE(flat.find("proc_decl Helper"), std::string::npos) << flat;
    EXPECT_EQ(ast_of(dir, dir.path(), {"prog.bas"}), flat);
}

TEST(Preprocess, IncludeDirectoriesWorkFromAnotherWorkingDirectory) {
    temp_dir dir;
    write_file(dir.file("flat.bas"), std::string(kLibrary) + kMain);
    // src holds the program, lib/deep holds the include files, and build is the working directory.
    zrv_test::run("mkdir -p " + zrv_test::quote(dir.file("src")) + " " + zrv_test::quote(dir.file("lib/deep")) + " " +
                  zrv_test::quote(dir.file("build")));
    write_file(dir.file("lib/deep/types.inc"), "TYPE Point\n  x AS LONG\n  y AS LONG\nEND TYPE\n");
    // Found beside the including file, which itself came through -I.
    write_file(dir.file("lib/deep/all.inc"),
               "#INCLUDE ONCE \"types.inc\"\nSUB Helper(BYVAL n AS LONG)\n  PRINT n\nEND SUB\n");
    // <deep/all.inc> is found only through -I ../lib. "deep/types.inc" has no copy beside
    // src/prog.bas, so it too has to come through -I. ONCE must then treat it as the types.inc
    // that all.inc already brought in.
    write_file(dir.file("src/prog.bas"), "#INCLUDE ONCE <deep/all.inc>\n#INCLUDE ONCE \"deep/types.inc\"\n" +
                                             std::string(kMain));
    std::string flat = ast_of(dir, dir.path(), {"flat.bas"});
    // Both -I and the input path are relative to the build directory.
    EXPECT_EQ(ast_of(dir, dir.file("build"), {"-I", "../lib", "../src/prog.bas"}), flat);
}

TEST(Preprocess, MacrosAndConditionsShapeWhatIsParsed) {
    temp_dir dir;
    write_file(dir.file("flat.bas"), std::string(kLibrary) + kMain);
    write_file(dir.file("lib.inc"), kLibrary);
    // Parses only when every macro is replaced and the right branch is kept.
    write_file(dir.file("prog.bas"),
               "#INCLUDE \"lib.inc\"\n#DEFINE DECLARE_MAIN(t) FUNCTION ZRMAIN() AS t\nDECLARE_MAIN(LONG)\n"
               "#IF RELEASE\n  DIM p AS Point\n#ELSE\n  this is ( not parsed\n#ENDIF\n  Helper ONE\nDONE\n");
    std::string flat = ast_of(dir, dir.path(), {"flat.bas"});
    EXPECT_EQ(ast_of(dir, dir.path(), {"prog.bas", "-D", "RELEASE", "-D", "ONE=1", "-D", "DONE=END FUNCTION"}), flat);

    // Without RELEASE, the #ELSE line reaches the parser and fails with exit 10, the code this
    // file's parse errors end with.
    command_result without =
        run_compiler({"prog.bas", "--emit-ast", "-D", "ONE=1", "-D", "DONE=END FUNCTION"}, dir.path());
    EXPECT_EQ(without.exit_code, 10) << without.err;
}

TEST(Preprocess, MissingIncludeFailsWithItsDiagnosticAndWritesNothing) {
    // The empty mode is a full compile; each mode runs in its own fresh directory.
    for (const char* mode : {"--emit-ast", "--emit-ir", "-c", ""}) {
        SCOPED_TRACE(mode);
        temp_dir dir;
        write_file(dir.file("prog.bas"), "' library\n#INCLUDE \"nope.inc\"\n" + std::string(kMain));
        // The "inc" directory does not exist, yet the message still lists it as searched.
        std::vector<std::string> arguments{"prog.bas", "-I", "inc", "-o", "out.bin"};
        if (*mode != '\0')
            arguments.push_back(mode);
        command_result r = run_compiler(arguments, dir.path());
        EXPECT_EQ(r.exit_code, 6);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "error[preprocessor] include file 'nope.inc' not found; searched the current directory, 'inc' "
                  "(code 1101, file 1:2:10)\n"
                  "  --> prog.bas:2:10\n"
                  "    #INCLUDE \"nope.inc\"\n"
                  "             ^\n"
                  "zrv_compiler_run: ZRV_STATUS_NOT_FOUND\n");
        // out.bin is absent in every mode.
        EXPECT_FALSE(file_exists(dir.file("out.bin")));
    }
}

TEST(Preprocess, ErrorsInIncludedCodePointIntoTheIncludedFile) {
    temp_dir dir;
    zrv_test::run("mkdir -p " + zrv_test::quote(dir.file("sub")));
    write_file(dir.file("sub/broken.inc"), "SUB s\n  y = (1 + \nEND SUB\n");
    // TWICE is declared with one parameter and called with two.
    write_file(dir.file("sub/args.inc"), "#DEFINE TWICE(v) v * 2\nSUB s\n  y = TWICE(1, 2)\nEND SUB\n");
    struct error_case {
        const char* include;
        std::string err;
    };
    // Errors inside an included file carry file number 2 and the path as written in #INCLUDE. The
    // macro error also ends the run with PARSE_ERROR.
    const std::vector<error_case> cases = {
        {"sub/broken.inc",
         "error[parser] expected expression (code 1003, file 2:2:12)\n  --> sub/broken.inc:2:12\n"
         "      y = (1 + \n               ^\nzrv_compiler_run: ZRV_STATUS_PARSE_ERROR\n"},
        {"sub/args.inc",
         "error[preprocessor] macro 'TWICE' takes 1 argument but is given 2 (code 1107, file 2:3:7)\n"
         "  --> sub/args.inc:3:7\n      y = TWICE(1, 2)\n          ^\nzrv_compiler_run: ZRV_STATUS_PARSE_ERROR\n"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.include);
        // prog.bas is rewritten for each case in the same directory, where both include files
        // already exist.
        write_file(dir.file("prog.bas"), "#INCLUDE \"" + std::string(c.include) + "\"\n" + kMain);
        command_result r = run_compiler({"prog.bas", "--emit-ast"}, dir.path());
        EXPECT_EQ(r.exit_code, 10);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Preprocess, TokenDumpStaysTheLexersOutputOfTheMainFile) {
    temp_dir dir;
    write_file(dir.file("lib.inc"), "SUB FromLibrary\nEND SUB\n");
    write_file(dir.file("prog.bas"), "#INCLUDE \"lib.inc\"\n#DEFINE N 1\nx = N\n");
    // The token dump shows the main file as lexed: the directives appear as tokens, N is not
    // replaced, and nothing from lib.inc shows up.
    command_result r = run_compiler({"prog.bas", "--emit-tokens", "-o", "t.txt"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Each line gives an index, the kind padded to a fixed width, a [line:col-line:col] span whose
    // end is one past the token, and the text in backticks; an EOL token's span ends at the start
    // of the next line.
    EXPECT_EQ(read_file(dir.file("t.txt")),
              "0000 ZRV_TOK_HASH_INCLUDE         [1:1-1:9] `#INCLUDE`\n"
              "0001 ZRV_TOK_STRING_LITERAL       [1:10-1:19] `\"lib.inc\"`\n"
              "0002 ZRV_TOK_EOL                  [1:19-2:1] `\n`\n"
              "0003 ZRV_TOK_HASH_DEFINE          [2:1-2:8] `#DEFINE`\n"
              "0004 ZRV_TOK_IDENTIFIER           [2:9-2:10] `N`\n"
              "0005 ZRV_TOK_INTEGER_LITERAL      [2:11-2:12] `1`\n"
              "0006 ZRV_TOK_EOL                  [2:12-3:1] `\n`\n"
              "0007 ZRV_TOK_IDENTIFIER           [3:1-3:2] `x`\n"
              "0008 ZRV_TOK_ASSIGN               [3:3-3:4] `=`\n"
              "0009 ZRV_TOK_IDENTIFIER           [3:5-3:6] `N`\n"
              "0010 ZRV_TOK_EOL                  [3:6-4:1] `\n`\n"
              "0011 ZRV_TOK_EOF                  [4:1-4:1] ``\n");
}
