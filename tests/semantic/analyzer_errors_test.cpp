// Errors in the program are reported where they stand, with a code and a message that names the
// culprit; programs without such errors analyse without a word.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "analysed_program.h"
#include "common/test_support.h"

namespace {

using zrv_test::analysed_program;

// Describes one program that must produce exactly one semantic error. Line and column are 1-based:
// column 22 in "GLOBAL a AS LONG, b, A" is the second A.
struct error_case {
    const char* what;
    const char* source;
    uint32_t code;
    uint32_t line;
    uint32_t column;
    const char* message;  // a fragment of the message
};

const error_case kErrorCases[] = {
    // Names declared twice in one scope.
    {"duplicate procedure", "SUB Foo\nEND SUB\nSUB foo\nEND SUB\n", ZRV_SEM_ERR_DUPLICATE_PROCEDURE, 3, 1,
     "duplicate procedure 'foo' (first declared on line 1)"},
    {"a second definition after DECLARE and definition",
     "DECLARE FUNCTION F() AS LONG\nFUNCTION F() AS LONG\nEND FUNCTION\nFUNCTION F() AS LONG\nEND FUNCTION\n",
     ZRV_SEM_ERR_DUPLICATE_PROCEDURE, 4, 1, "duplicate procedure 'F' (first declared on line 2)"},
    {"a library procedure defined again",
     "DECLARE SUB Pause LIB \"kernel32.dll\" ALIAS \"Sleep\" (BYVAL ms AS DWORD)\n"
     "SUB Pause(BYVAL ms AS DWORD)\nEND SUB\n",
     ZRV_SEM_ERR_DUPLICATE_PROCEDURE, 2, 1, "duplicate procedure 'Pause'"},
    {"duplicate variable", "GLOBAL a AS LONG, b, A\n", ZRV_SEM_ERR_DUPLICATE_NAME, 1, 22, "duplicate variable 'A'"},
    {"duplicate constant", "CONST k = 1\nCONST K = 2\n", ZRV_SEM_ERR_DUPLICATE_NAME, 2, 1, "duplicate constant 'K'"},
    {"procedure named like a variable", "GLOBAL Foo\nSUB Foo\nEND SUB\n", ZRV_SEM_ERR_DUPLICATE_NAME, 2, 1,
     "'Foo' is already declared as a variable"},
    {"duplicate parameter", "SUB s(a, A)\nEND SUB\n", ZRV_SEM_ERR_DUPLICATE_NAME, 1, 10, "duplicate parameter 'A'"},
    {"local named like a parameter", "SUB s(a)\n  DIM a AS LONG\nEND SUB\n", ZRV_SEM_ERR_DUPLICATE_NAME, 2, 7,
     "'a' is already declared as a parameter"},
    {"enumeration member twice", "ENUM E\n  A\n  A\nEND ENUM\n", ZRV_SEM_ERR_DUPLICATE_NAME, 3, 3,
     "duplicate constant 'E.A'"},

    // Written types.
    {"unknown global type", "GLOBAL w AS Widget\n", ZRV_SEM_ERR_UNKNOWN_TYPE, 1, 13, "unknown type name 'Widget'"},
    {"unknown array element type", "GLOBAL w(10) AS Widget\n", ZRV_SEM_ERR_UNKNOWN_TYPE, 1, 17, "'Widget'"},
    {"unknown pointer target", "GLOBAL w AS Widget PTR\n", ZRV_SEM_ERR_UNKNOWN_TYPE, 1, 13, "'Widget'"},
    {"unknown parameter type", "SUB s(BYVAL w AS Widget)\nEND SUB\n", ZRV_SEM_ERR_UNKNOWN_TYPE, 1, 18, "'Widget'"},
    {"unknown result type", "FUNCTION f() AS Widget\nEND FUNCTION\n", ZRV_SEM_ERR_UNKNOWN_TYPE, 1, 17, "'Widget'"},
    {"unknown member type", "TYPE T\n  w AS Widget\nEND TYPE\n", ZRV_SEM_ERR_UNKNOWN_TYPE, 2, 8, "'Widget'"},
    {"unknown constant type", "CONST c AS Widget = 1\n", ZRV_SEM_ERR_UNKNOWN_TYPE, 1, 12, "'Widget'"},
    {"global of a type declared later", "GLOBAL p AS Point\nTYPE Point\n  x AS LONG\nEND TYPE\n",
     ZRV_SEM_ERR_TYPE_NOT_DECLARED_YET, 1, 13, "type 'Point' is used before its declaration"},

    // Constant division by zero.
    {"integer division", "CONST z = 1 \\ 0\n", ZRV_SEM_ERR_CONST_DIVISION, 1, 15, "division by zero"},
    {"division by a computed zero", "CONST z = 7 / (3 - 3)\n", ZRV_SEM_ERR_CONST_DIVISION, 1, 16, "division by zero"},
    {"MOD", "CONST z = 1 MOD 0\n", ZRV_SEM_ERR_CONST_DIVISION, 1, 17, "division by zero"},
    {"enumeration value", "ENUM E\n  A = 1 \\ 0\nEND ENUM\n", ZRV_SEM_ERR_CONST_DIVISION, 2, 11, "division by zero"},
    {"constant in a body", "SUB s\n  CONST k = 4 MOD 0\nEND SUB\n", ZRV_SEM_ERR_CONST_DIVISION, 2, 19,
     "division by zero"},

    // Calls of procedures that do not exist.
    {"call statement", "SUB s\n  Frobnicate 1\nEND SUB\n", ZRV_SEM_ERR_UNKNOWN_PROCEDURE, 2, 3,
     "call of undefined procedure 'Frobnicate'"},
    {"function call", "SUB s\n  x = Twice(2) + 1\nEND SUB\n", ZRV_SEM_ERR_UNKNOWN_PROCEDURE, 2, 7, "'Twice'"},
    {"call in an argument", "SUB s\n  PRINT LEN(Twice(2))\nEND SUB\n", ZRV_SEM_ERR_UNKNOWN_PROCEDURE, 2, 13, "'Twice'"},
    {"call in a global's initialiser", "GLOBAL g = Twice(2)\n", ZRV_SEM_ERR_UNKNOWN_PROCEDURE, 1, 12, "'Twice'"},
    {"thread procedure", "SUB s\n  THREAD CREATE worker(1) TO h\nEND SUB\n", ZRV_SEM_ERR_UNKNOWN_PROCEDURE, 2, 17,
     "'worker'"},

    // Labels, each procedure with its own.
    {"GOTO", "FUNCTION ZRMAIN() AS LONG\n  GOTO done\nEND FUNCTION\n", ZRV_SEM_ERR_UNKNOWN_LABEL, 2, 3,
     "label 'done' is not defined in 'ZRMAIN'"},
    {"GOSUB to another procedure's label", "SUB a\nhere:\nEND SUB\nSUB b\n  GOSUB here\nEND SUB\n",
     ZRV_SEM_ERR_UNKNOWN_LABEL, 5, 3, "label 'here' is not defined in 'b'"},
    {"ON GOTO", "SUB s\n  ON x GOTO one, two\none:\nEND SUB\n", ZRV_SEM_ERR_UNKNOWN_LABEL, 2, 3, "label 'two'"},
    {"ON GOSUB", "SUB s\n  ON x GOSUB one\nEND SUB\n", ZRV_SEM_ERR_UNKNOWN_LABEL, 2, 3, "label 'one'"},
    {"ON ERROR GOTO", "SUB s\n  ON ERROR GOTO handler\nEND SUB\n", ZRV_SEM_ERR_UNKNOWN_LABEL, 2, 17,
     "label 'handler'"},
    {"RESUME", "SUB s\n  RESUME later\nEND SUB\n", ZRV_SEM_ERR_UNKNOWN_LABEL, 2, 10, "label 'later'"},
    {"RESTORE", "SUB s\n  RESTORE nowhere\nEND SUB\n", ZRV_SEM_ERR_UNKNOWN_LABEL, 2, 3,
     "label 'nowhere' is not defined"},
    {"GOTO a line number", "SUB s\n  GOTO 100\nEND SUB\n", ZRV_SEM_ERR_UNKNOWN_LABEL, 2, 3,
     "GOTO needs the name of a label"},
    {"duplicate label", "SUB s\nhere:\nHERE:\nEND SUB\n", ZRV_SEM_ERR_DUPLICATE_LABEL, 3, 1,
     "duplicate label 'HERE' in 's'"},

    // EXIT and ITERATE need a loop of their kind around them.
    {"EXIT FOR in DO", "SUB s\n  DO\n    EXIT FOR\n  LOOP\nEND SUB\n", ZRV_SEM_ERR_JUMP_OUTSIDE_LOOP, 3, 5,
     "EXIT FOR outside a FOR loop"},
    {"EXIT DO in WHILE", "SUB s\n  WHILE 1\n    EXIT DO\n  WEND\nEND SUB\n", ZRV_SEM_ERR_JUMP_OUTSIDE_LOOP, 3, 5,
     "EXIT DO outside a DO loop"},
    {"EXIT WHILE in FOR", "SUB s\n  FOR i = 1 TO 2\n    EXIT WHILE\n  NEXT\nEND SUB\n",
     ZRV_SEM_ERR_JUMP_OUTSIDE_LOOP, 3, 5, "EXIT WHILE outside a WHILE loop"},
    {"EXIT LOOP", "SUB s\n  EXIT LOOP\nEND SUB\n", ZRV_SEM_ERR_JUMP_OUTSIDE_LOOP, 2, 3, "EXIT outside a loop"},
    {"ITERATE", "SUB s\n  IF 1 THEN ITERATE\nEND SUB\n", ZRV_SEM_ERR_JUMP_OUTSIDE_LOOP, 2, 13,
     "ITERATE outside a loop"},
    {"ITERATE FOR after the loop", "SUB s\n  FOR i = 1 TO 2\n  NEXT\n  ITERATE FOR\nEND SUB\n",
     ZRV_SEM_ERR_JUMP_OUTSIDE_LOOP, 4, 3, "ITERATE FOR outside a FOR loop"},
};

// Each case gets a fresh analysed_program, and SCOPED_TRACE tags any failure with the case and
// then with the message. A parse failure stops the whole test. Exactly one diagnostic is required,
// so an error reported twice, or a follow-on error, also fails.
TEST(AnalyzerErrors, EachErrorIsReportedWhereItStands) {
    for (const error_case& c : kErrorCases) {
        SCOPED_TRACE(c.what);
        analysed_program program(c.source);
        ASSERT_EQ(program.parse_status, ZRV_STATUS_OK);
        EXPECT_EQ(program.status, ZRV_STATUS_SEMANTIC_ERROR);
        std::vector<zrv_test::reported> errors = program.diagnostics();
        ASSERT_EQ(errors.size(), 1u);
        const zrv_test::reported& error = errors[0];
        SCOPED_TRACE(error.message);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        // The expected message is a fragment and may appear anywhere in the full text.
        EXPECT_NE(error.message.find(c.message), std::string::npos);
        // Severity and category are read from the raw record, because reported does not carry
        // them.
        const zrv_diagnostic* record = zrv_buffer_at<zrv_diagnostic>(&program.context.diag.records, 0);
        EXPECT_EQ(record->severity, (uint32_t)ZRV_DIAG_ERROR);
        EXPECT_EQ(record->category, (uint32_t)ZRV_DIAG_SEMANTIC);
    }
}

// Among thousands of labels every jump still finds its own (in any case), and only the label
// written twice and the jump to a name that is nowhere are reported.
TEST(AnalyzerErrors, ThousandsOfLabelsAreCheckedOneByOne) {
    // Label StepN is followed by a jump, written in capitals, to label (N × 37) mod 3000. Since 37
    // shares no factor with 3000, every label is the target of exactly one jump, and the capitals
    // check that lookups ignore case.
    constexpr int kLabels = 3000;
    std::string source = "SUB s\n";
    uint32_t line = 2;
    for (int i = 0; i < kLabels; ++i) {
        source += "Step" + std::to_string(i) + ":\n  GOTO STEP" + std::to_string((i * 37) % kLabels) + "\n";
        line += 2;
    }
    const uint32_t duplicate_line = line;
    source += "step1234:\n";
    const uint32_t unknown_line = line + 1;
    source += "  GOTO Step" + std::to_string(kLabels) + "\nEND SUB\n";
    analysed_program program(source.c_str());
    ASSERT_EQ(program.parse_status, ZRV_STATUS_OK);
    std::vector<zrv_test::reported> errors = program.diagnostics();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, ZRV_SEM_ERR_DUPLICATE_LABEL);
    EXPECT_EQ(errors[0].line, duplicate_line);
    EXPECT_EQ(errors[1].code, ZRV_SEM_ERR_UNKNOWN_LABEL);
    EXPECT_EQ(errors[1].line, unknown_line);
    // The unknown label is named as it was written in the jump, keeping its case.
    EXPECT_NE(errors[1].message.find("label 'Step3000'"), std::string::npos) << errors[1].message;
}

// The analysis goes on after an error, so one run reports every mistake.
TEST(AnalyzerErrors, EveryErrorOfARunIsReported) {
    analysed_program program(
        "SUB s\n"
        "  Frobnicate\n"
        "  GOTO nowhere\n"
        "  EXIT FOR\n"
        "END SUB\n"
        "SUB s\nEND SUB\n");
    std::vector<uint32_t> codes;
    for (const zrv_test::reported& error : program.diagnostics())
        codes.push_back(error.code);
    EXPECT_EQ(codes, (std::vector<uint32_t>{ZRV_SEM_ERR_DUPLICATE_PROCEDURE, ZRV_SEM_ERR_UNKNOWN_PROCEDURE,
                                            ZRV_SEM_ERR_UNKNOWN_LABEL, ZRV_SEM_ERR_JUMP_OUTSIDE_LOOP}));
    EXPECT_EQ(program.status, ZRV_STATUS_SEMANTIC_ERROR);
    EXPECT_EQ(program.analyzer.error_count, 4u);
}

// Describes one program that must analyse with status OK and produce no diagnostics at all.
struct valid_case {
    const char* what;
    const char* source;
};

// Several of these pass where a near twin in kErrorCases fails. A DECLARE repeated after the
// definition is accepted, but a second definition is not. A pointer to a later type, or a
// parameter of one, is accepted, but a global of that type is not. Constants that are not
// computed, such as one using a missing name, raise no error.
const valid_case kValidCases[] = {
    {"DECLARE before the definition",
     "DECLARE FUNCTION Helper(BYVAL x AS LONG) AS LONG\nFUNCTION Helper(BYVAL x AS LONG) AS LONG\n"
     "  Helper = x\nEND FUNCTION\nDECLARE FUNCTION Helper(BYVAL x AS LONG) AS LONG\n"},
    {"property halves",
     "PROPERTY GET Size() AS LONG\nEND PROPERTY\nPROPERTY SET Size(BYVAL v AS LONG)\nEND PROPERTY\n"},
    {"procedures named like built-ins",
     "FUNCTION Reverse$(BYVAL s AS STRING)\nEND FUNCTION\nFUNCTION Len(s AS STRING) AS LONG\nEND FUNCTION\n"
     "SUB t\n  x$ = Reverse$(\"ab\")\n  n = Len(\"x\")\nEND SUB\n"},
    {"parameters and locals shadow globals",
     "GLOBAL x AS LONG\nSUB s(x AS STRING)\nEND SUB\nSUB t\n  DIM x AS STRING\nEND SUB\n"},
    {"members of two enumerations", "ENUM A\n  Red\nEND ENUM\nENUM B\n  Red\nEND ENUM\nCONST c = B.Red\n"},
    {"type names in another case",
     "TYPE Point\n  x AS LONG\nEND TYPE\nGLOBAL p AS POINT\nSUB s(q AS point)\nEND SUB\n"},
    {"pointers to the type itself and to later types",
     "TYPE Node\n  nxt AS Node PTR\n  other AS Later PTR\nEND TYPE\nTYPE Later\n  x AS LONG\nEND TYPE\n"},
    {"parameters of types declared after the procedure",
     "SUB s(p AS Point)\nEND SUB\nTYPE Point\n  x AS LONG\nEND TYPE\n"},
    {"constants that are not computed", "CONST u = missing + 1\nCONST d = 1 \\ 1\nCONST s = \"a\" & 1\n"},
    {"built-in functions",
     "SUB s\n  x$ = LEFT$(\"abc\", 1) & Mid$(\"abc\", 2) & chr$(65) & Reverse$(\"ab\") & Remove$(\"ab\", \"a\")\n"
     "  n = abs%(-1) + Len(\"x\") + ParseCount(\"a,b\") + Tally(\"aa\", \"a\") + UBOUND(a) + Iif(1, 2, 3)\n"
     "  x$ = Format$(n) & Date$ & Command$() & Space$(2) & Peek$(0, 1)\nEND SUB\n"},
    {"built-in statements",
     "SUB s\n  DIM a(5) AS LONG\n  RANDOMIZE 5\n  SWAP x, y\n  INCR n\n  KILL \"f\"\n  NAME \"a\", \"b\"\n  SLEEP 1\n"
     "  CLOSE #1\n"
     "  WRITE #1, 1\n  LINE INPUT #1, t$\n  GET #1, r\n  SEEK #1, 1\n  ERROR 5\n  COLOR 1\n  SORT a()\nEND SUB\n"},
    {"command families",
     "SUB s\n  GRAPHIC WINDOW \"w\", 1, 2, 3, 4 TO h\n  DIALOG SHOW hd\n  CONTROL ADD hd, 1\n"
     "  TCP OPEN \"x\" TO s\n  THREAD CREATE worker(1) TO h\nEND SUB\nSUB worker(n)\nEND SUB\n"},
    {"array elements",
     "GLOBAL arr() AS LONG\nSUB s(p() AS LONG)\n  DIM b(10) AS LONG\n  REDIM c(5)\n"
     "  x = arr(1) + b(2) + c(3) + p(0)\nEND SUB\n"},
    {"a FUNCTION called with a type suffix", "FUNCTION F(n) AS LONG\nEND FUNCTION\nSUB s\n  x = F%(1)\nEND SUB\n"},
    {"a global initialiser calling a later function", "GLOBAL g = Later(1)\nFUNCTION Later(n) AS LONG\nEND FUNCTION\n"},
    {"every jump to an existing label, in any case",
     "FUNCTION ZRMAIN() AS LONG\n  ON ERROR GOTO Handler\n  ON x GOTO One, two\n  ON x GOSUB one\n  GOSUB ONE\n"
     "  IF x THEN GOTO Done\none:\n  RETURN\nTWO:\nhandler:\n  RESUME NEXT\n  RESUME done\n  ON ERROR GOTO 0\n"
     "  RESTORE one\ndone:\nEND FUNCTION\n"},
    {"RESTORE to another procedure's DATA", "SUB a\nitems:\n  DATA 1\nEND SUB\nSUB b\n  RESTORE items\nEND SUB\n"},
    {"EXIT and ITERATE inside their loops",
     "FUNCTION f() AS LONG\n  FOR i = 1 TO 3\n    DO\n      WHILE 1\n        EXIT FOR\n        EXIT DO\n"
     "        ITERATE WHILE\n        IF i THEN ITERATE FOR\n        SELECT CASE i\n          CASE 1\n"
     "            EXIT LOOP\n        END SELECT\n        TRY\n          ITERATE DO\n        END TRY\n"
     "        EXIT FUNCTION\n      WEND\n    LOOP\n  NEXT\n  EXIT FUNCTION\nEND FUNCTION\n"
     "SUB s\n  EXIT SUB\nEND SUB\n"},
    {"CASE ranges", "SUB s\n  SELECT CASE x\n    CASE 1 TO 5\n      x = 1\n  END SELECT\nEND SUB\n"},
};

// ADD_FAILURE reports every unexpected diagnostic with its position, not just how many there were.
TEST(AnalyzerErrors, CorrectProgramsPassWithoutDiagnostics) {
    for (const valid_case& c : kValidCases) {
        SCOPED_TRACE(c.what);
        analysed_program program(c.source);
        ASSERT_EQ(program.parse_status, ZRV_STATUS_OK);
        EXPECT_EQ(program.status, ZRV_STATUS_OK);
        for (const zrv_test::reported& error : program.diagnostics())
            ADD_FAILURE() << error.line << ":" << error.column << " " << error.message;
    }
}

// Every program of the corpus is a correct program.
TEST(AnalyzerErrors, TheProgramsCorpusAnalysesCleanly) {
    // ZIVA32_SOURCE_DIR must name the source tree at build time. A folder that cannot be opened
    // stops the test.
    const std::string folder = std::string(ZIVA32_SOURCE_DIR) + "/tests/programs";
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr) << folder;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Keeps only names ending in ".bas", matched case-sensitively, with at least one character
        // before the suffix.
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".bas") != 0)
            continue;
        // A program with companion files or compiler arguments (include paths) is the end-to-end
        // runner's to check: only the driver's preprocessing finds its includes.
        std::string base = folder + "/" + name.substr(0, name.size() - 4);
        // access returns 0 when the file exists, so a program is kept only when it has neither a
        // .args nor a .files companion.
        if (access((base + ".args").c_str(), F_OK) != 0 && access((base + ".files").c_str(), F_OK) != 0)
            names.push_back(name);
    }
    closedir(dir);
    // An empty list would let the test pass without checking anything, so it fails instead.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // readdir returns names in no fixed order, so SCOPED_TRACE names each program. Each one
        // goes through the same parse and analysis as the cases above.
        analysed_program program(zrv_test::read_file(folder + "/" + name));
        ASSERT_EQ(program.parse_status, ZRV_STATUS_OK);
        EXPECT_EQ(program.status, ZRV_STATUS_OK);
        for (const zrv_test::reported& error : program.diagnostics())
            ADD_FAILURE() << error.line << ":" << error.column << " " << error.message;
    }
}

}  // namespace
