// Token kinds and the token record produced by the lexer.
#pragma once
#include <cstdint>

#include "support/source_manager.h"
#include "support/strings.h"
#include "frontend/extended.h"

// Kinds have fixed values: the parser, the AST (operator and directive sub-kinds) and later
// stages compare them numerically.
enum zrv_token_kind : uint32_t {
    ZRV_TOK_UNKNOWN = 0,
    ZRV_TOK_EOF = 1,
    ZRV_TOK_EOL = 2,
    ZRV_TOK_COMMENT = 3,

    ZRV_TOK_IDENTIFIER = 4,
    ZRV_TOK_TYPED_IDENTIFIER = 5,
    ZRV_TOK_LABEL_IDENTIFIER = 6,

    ZRV_TOK_INTEGER_LITERAL = 7,
    ZRV_TOK_REAL_LITERAL = 8,
    ZRV_TOK_STRING_LITERAL = 9,
    ZRV_TOK_WSTRING_LITERAL = 10,
    ZRV_TOK_DATE_LITERAL = 11,

    ZRV_TOK_COMMA = 12,
    ZRV_TOK_COLON = 13,
    ZRV_TOK_SEMICOLON = 14,
    ZRV_TOK_DOT = 15,
    ZRV_TOK_DOT_DOT = 16,
    ZRV_TOK_LPAREN = 17,
    ZRV_TOK_RPAREN = 18,
    ZRV_TOK_LBRACKET = 19,
    ZRV_TOK_RBRACKET = 20,
    ZRV_TOK_LBRACE = 21,
    ZRV_TOK_RBRACE = 22,

    ZRV_TOK_PLUS = 23,
    ZRV_TOK_MINUS = 24,
    ZRV_TOK_STAR = 25,
    ZRV_TOK_SLASH = 26,
    ZRV_TOK_BACKSLASH = 27,
    ZRV_TOK_CARET = 28,
    ZRV_TOK_AMPERSAND = 29,
    ZRV_TOK_ASSIGN = 30,
    ZRV_TOK_LT = 31,
    ZRV_TOK_GT = 32,
    ZRV_TOK_LE = 33,
    ZRV_TOK_GE = 34,
    ZRV_TOK_NE = 35,

    ZRV_TOK_PLUS_ASSIGN = 36,
    ZRV_TOK_MINUS_ASSIGN = 37,
    ZRV_TOK_STAR_ASSIGN = 38,
    ZRV_TOK_SLASH_ASSIGN = 39,
    ZRV_TOK_BACKSLASH_ASSIGN = 40,
    ZRV_TOK_AND_ASSIGN = 41,
    ZRV_TOK_OR_ASSIGN = 42,
    ZRV_TOK_XOR_ASSIGN = 43,
    ZRV_TOK_MOD_ASSIGN = 44,

    ZRV_TOK_HASH_COMPILE = 45,
    ZRV_TOK_HASH_INCLUDE = 46,
    ZRV_TOK_HASH_RESOURCE = 47,
    ZRV_TOK_HASH_DIM = 48,
    ZRV_TOK_HASH_REGISTER = 49,
    ZRV_TOK_HASH_IF = 50,
    ZRV_TOK_HASH_ELSE = 51,
    ZRV_TOK_HASH_ENDIF = 52,
    ZRV_TOK_HASH_DEFINE = 53,
    ZRV_TOK_HASH_UNDEF = 54,
    ZRV_TOK_HASH_OPTION = 55,
    ZRV_TOK_HASH_PRAGMA = 56,
    // 57 and 58 are directive values without a spelling: no input produces them, but the
    // parser and the driver still test for them.

    ZRV_TOK_KW_ALIAS = 59,
    ZRV_TOK_KW_AND = 60,
    ZRV_TOK_KW_AS = 61,
    ZRV_TOK_KW_ASM = 62,
    ZRV_TOK_KW_BYREF = 63,
    ZRV_TOK_KW_BYVAL = 64,
    ZRV_TOK_KW_CALLBACK = 65,
    ZRV_TOK_KW_CASE = 66,
    ZRV_TOK_KW_CATCH = 67,
    ZRV_TOK_KW_CDECL = 68,
    ZRV_TOK_KW_CONST = 69,
    ZRV_TOK_KW_DECLARE = 70,
    ZRV_TOK_KW_DIM = 71,
    ZRV_TOK_KW_DO = 72,
    ZRV_TOK_KW_ELSE = 73,
    ZRV_TOK_KW_ELSEIF = 74,
    ZRV_TOK_KW_END = 75,
    ZRV_TOK_KW_ENUM = 76,
    ZRV_TOK_KW_EXIT = 77,
    ZRV_TOK_KW_EXPORT = 78,
    ZRV_TOK_KW_FOR = 79,
    ZRV_TOK_KW_FUNCTION = 80,
    ZRV_TOK_KW_GLOBAL = 81,
    ZRV_TOK_KW_GOSUB = 82,
    ZRV_TOK_KW_GOTO = 83,
    ZRV_TOK_KW_IF = 84,
    ZRV_TOK_KW_IMPORT = 85,
    ZRV_TOK_KW_IN = 86,
    ZRV_TOK_KW_ITERATE = 87,
    ZRV_TOK_KW_LIB = 88,
    ZRV_TOK_KW_LOCAL = 89,
    ZRV_TOK_KW_LOOP = 90,
    ZRV_TOK_KW_MACRO = 91,
    ZRV_TOK_KW_MOD = 92,
    ZRV_TOK_KW_NAMESPACE = 93,
    ZRV_TOK_KW_NEXT = 94,
    ZRV_TOK_KW_NOT = 95,
    ZRV_TOK_KW_OPTIONAL = 96,
    ZRV_TOK_KW_OR = 97,
    ZRV_TOK_KW_POINTER = 98,
    ZRV_TOK_KW_PRESERVE = 99,
    ZRV_TOK_KW_PROPERTY = 100,
    ZRV_TOK_KW_PTR = 101,
    ZRV_TOK_KW_REDIM = 102,
    ZRV_TOK_KW_REM = 103,
    ZRV_TOK_KW_RETURN = 104,
    ZRV_TOK_KW_SELECT = 105,
    ZRV_TOK_KW_SHARED = 106,
    ZRV_TOK_KW_STATIC = 107,
    ZRV_TOK_KW_STEP = 108,
    ZRV_TOK_KW_STDCALL = 109,
    ZRV_TOK_KW_SUB = 110,
    ZRV_TOK_KW_THEN = 111,
    ZRV_TOK_KW_THROW = 112,
    ZRV_TOK_KW_TO = 113,
    ZRV_TOK_KW_TRY = 114,
    ZRV_TOK_KW_TYPE = 115,
    ZRV_TOK_KW_UNION = 116,
    ZRV_TOK_KW_UNTIL = 117,
    ZRV_TOK_KW_USING = 118,
    ZRV_TOK_KW_WHILE = 119,
    ZRV_TOK_KW_WEND = 120,
    ZRV_TOK_KW_XOR = 121,
    ZRV_TOK_KW_PRINT = 122,
    ZRV_TOK_KW_SLEEP = 123,
    ZRV_TOK_KW_MSGBOX = 124,
    ZRV_TOK_KW_OPEN = 125,
    ZRV_TOK_KW_CLOSE = 126,
    ZRV_TOK_KW_INPUT = 127,
    ZRV_TOK_KW_LINE = 128,
    ZRV_TOK_KW_WRITE = 129,
    ZRV_TOK_KW_GET = 130,
    ZRV_TOK_KW_PUT = 131,
    ZRV_TOK_KW_SEEK = 132,
    ZRV_TOK_KW_LOCK = 133,
    ZRV_TOK_KW_UNLOCK = 134,
    ZRV_TOK_KW_ON = 135,
    ZRV_TOK_KW_ERROR = 136,
    ZRV_TOK_KW_THREAD = 137,
    ZRV_TOK_KW_DIALOG = 138,
    ZRV_TOK_KW_CONTROL = 139,
    ZRV_TOK_KW_GRAPHIC = 140,
    ZRV_TOK_KW_COLOR = 141,
    ZRV_TOK_KW_LOCATE = 142,
    ZRV_TOK_KW_WIDTH = 143,
    ZRV_TOK_KW_TCP = 144,
    ZRV_TOK_KW_UDP = 145,
    ZRV_TOK_KW_DATA = 146,
    ZRV_TOK_KW_READ = 147,
    ZRV_TOK_KW_RESTORE = 148,
    ZRV_TOK_KW_GLOBALMEM = 149,
    ZRV_TOK_KW_CLASS = 150,
    ZRV_TOK_KW_INTERFACE = 151,
    ZRV_TOK_KW_OBJECT = 152,
    ZRV_TOK_KW_COMMON = 153,
    ZRV_TOK_KW_DEFINT = 154,
    ZRV_TOK_KW_DEFLNG = 155,
    ZRV_TOK_KW_DEFDBL = 156,
    ZRV_TOK_KW_DEFSTR = 157,
    ZRV_TOK_KW_EXPLICIT = 158,
};

// Every value from here on is a keyword; the parser also accepts keywords where a name is expected.
inline constexpr uint32_t ZRV_TOK_FIRST_KEYWORD = ZRV_TOK_KW_ALIAS;
inline constexpr uint32_t ZRV_TOK_LAST_KEYWORD = ZRV_TOK_KW_EXPLICIT;

// Token flag bits.
inline constexpr uint32_t ZRV_TOKEN_FLAG_LINE_START = 1;  // first token on its line
inline constexpr uint32_t ZRV_TOKEN_FLAG_CASE_FOLDED = 2; // word compared without regard to case
inline constexpr uint32_t ZRV_TOKEN_FLAG_SUFFIXED = 4;    // typed identifier or number with a suffix
inline constexpr uint32_t ZRV_TOKEN_FLAG_TRIVIA = 8;      // comment or line end

// Decoded literal value; which member is meaningful depends on the token kind.
union zrv_token_value {
    uint64_t integer;         // ZRV_TOK_INTEGER_LITERAL (saturated to all ones on overflow)
    zrv_extended real;        // ZRV_TOK_REAL_LITERAL
    zrv_string_view string;   // string, wide-string and date literals: the undecoded content
};

struct zrv_token {
    uint32_t index;  // number of tokens the lexer created before this one
    uint32_t kind;   // zrv_token_kind
    uint32_t flags;  // ZRV_TOKEN_FLAG_*
    zrv_source_span span;
    zrv_string_view text;  // exact source bytes; views into the source manager's file text
    zrv_token_value value;
};

// Enumeration name of a kind; "ZRV_TOK_<unknown>" for 57, 58, 122, 123 and 125-158 (the token
// dump prints these, so the gaps are part of its format).
const char* zrv_token_kind_name(uint32_t kind);
