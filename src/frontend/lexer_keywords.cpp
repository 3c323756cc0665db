// The keyword table: every keyword kind has exactly one spelling, the word in its name.
#include <array>
#include <string_view>

#include "frontend/lexer_internal.h"

namespace {

struct keyword {
    std::string_view text;
    uint32_t kind;
};

// Alphabetical; compared case-insensitively and by exact length.
constexpr keyword ZRV_KEYWORDS[] = {
    {"ALIAS", ZRV_TOK_KW_ALIAS},
    {"AND", ZRV_TOK_KW_AND},
    {"AS", ZRV_TOK_KW_AS},
    {"ASM", ZRV_TOK_KW_ASM},
    {"BYREF", ZRV_TOK_KW_BYREF},
    {"BYVAL", ZRV_TOK_KW_BYVAL},
    {"CALLBACK", ZRV_TOK_KW_CALLBACK},
    {"CASE", ZRV_TOK_KW_CASE},
    {"CATCH", ZRV_TOK_KW_CATCH},
    {"CDECL", ZRV_TOK_KW_CDECL},
    {"CLASS", ZRV_TOK_KW_CLASS},
    {"CLOSE", ZRV_TOK_KW_CLOSE},
    {"COLOR", ZRV_TOK_KW_COLOR},
    {"COMMON", ZRV_TOK_KW_COMMON},
    {"CONST", ZRV_TOK_KW_CONST},
    {"CONTROL", ZRV_TOK_KW_CONTROL},
    {"DATA", ZRV_TOK_KW_DATA},
    {"DECLARE", ZRV_TOK_KW_DECLARE},
    {"DEFDBL", ZRV_TOK_KW_DEFDBL},
    {"DEFINT", ZRV_TOK_KW_DEFINT},
    {"DEFLNG", ZRV_TOK_KW_DEFLNG},
    {"DEFSTR", ZRV_TOK_KW_DEFSTR},
    {"DIALOG", ZRV_TOK_KW_DIALOG},
    {"DIM", ZRV_TOK_KW_DIM},
    {"DO", ZRV_TOK_KW_DO},
    {"ELSE", ZRV_TOK_KW_ELSE},
    {"ELSEIF", ZRV_TOK_KW_ELSEIF},
    {"END", ZRV_TOK_KW_END},
    {"ENUM", ZRV_TOK_KW_ENUM},
    {"ERROR", ZRV_TOK_KW_ERROR},
    {"EXIT", ZRV_TOK_KW_EXIT},
    {"EXPLICIT", ZRV_TOK_KW_EXPLICIT},
    {"EXPORT", ZRV_TOK_KW_EXPORT},
    {"FOR", ZRV_TOK_KW_FOR},
    {"FUNCTION", ZRV_TOK_KW_FUNCTION},
    {"GET", ZRV_TOK_KW_GET},
    {"GLOBAL", ZRV_TOK_KW_GLOBAL},
    {"GLOBALMEM", ZRV_TOK_KW_GLOBALMEM},
    {"GOSUB", ZRV_TOK_KW_GOSUB},
    {"GOTO", ZRV_TOK_KW_GOTO},
    {"GRAPHIC", ZRV_TOK_KW_GRAPHIC},
    {"IF", ZRV_TOK_KW_IF},
    {"IMPORT", ZRV_TOK_KW_IMPORT},
    {"IN", ZRV_TOK_KW_IN},
    {"INPUT", ZRV_TOK_KW_INPUT},
    {"INTERFACE", ZRV_TOK_KW_INTERFACE},
    {"ITERATE", ZRV_TOK_KW_ITERATE},
    {"LIB", ZRV_TOK_KW_LIB},
    {"LINE", ZRV_TOK_KW_LINE},
    {"LOCAL", ZRV_TOK_KW_LOCAL},
    {"LOCATE", ZRV_TOK_KW_LOCATE},
    {"LOCK", ZRV_TOK_KW_LOCK},
    {"LOOP", ZRV_TOK_KW_LOOP},
    {"MACRO", ZRV_TOK_KW_MACRO},
    {"MOD", ZRV_TOK_KW_MOD},
    {"MSGBOX", ZRV_TOK_KW_MSGBOX},
    {"NAMESPACE", ZRV_TOK_KW_NAMESPACE},
    {"NEXT", ZRV_TOK_KW_NEXT},
    {"NOT", ZRV_TOK_KW_NOT},
    {"OBJECT", ZRV_TOK_KW_OBJECT},
    {"ON", ZRV_TOK_KW_ON},
    {"OPEN", ZRV_TOK_KW_OPEN},
    {"OPTIONAL", ZRV_TOK_KW_OPTIONAL},
    {"OR", ZRV_TOK_KW_OR},
    {"POINTER", ZRV_TOK_KW_POINTER},
    {"PRESERVE", ZRV_TOK_KW_PRESERVE},
    {"PRINT", ZRV_TOK_KW_PRINT},
    {"PROPERTY", ZRV_TOK_KW_PROPERTY},
    {"PTR", ZRV_TOK_KW_PTR},
    {"PUT", ZRV_TOK_KW_PUT},
    {"READ", ZRV_TOK_KW_READ},
    {"REDIM", ZRV_TOK_KW_REDIM},
    {"REM", ZRV_TOK_KW_REM},
    {"RESTORE", ZRV_TOK_KW_RESTORE},
    {"RETURN", ZRV_TOK_KW_RETURN},
    {"SEEK", ZRV_TOK_KW_SEEK},
    {"SELECT", ZRV_TOK_KW_SELECT},
    {"SHARED", ZRV_TOK_KW_SHARED},
    {"SLEEP", ZRV_TOK_KW_SLEEP},
    {"STATIC", ZRV_TOK_KW_STATIC},
    {"STDCALL", ZRV_TOK_KW_STDCALL},
    {"STEP", ZRV_TOK_KW_STEP},
    {"SUB", ZRV_TOK_KW_SUB},
    {"TCP", ZRV_TOK_KW_TCP},
    {"THEN", ZRV_TOK_KW_THEN},
    {"THREAD", ZRV_TOK_KW_THREAD},
    {"THROW", ZRV_TOK_KW_THROW},
    {"TO", ZRV_TOK_KW_TO},
    {"TRY", ZRV_TOK_KW_TRY},
    {"TYPE", ZRV_TOK_KW_TYPE},
    {"UDP", ZRV_TOK_KW_UDP},
    {"UNION", ZRV_TOK_KW_UNION},
    {"UNLOCK", ZRV_TOK_KW_UNLOCK},
    {"UNTIL", ZRV_TOK_KW_UNTIL},
    {"USING", ZRV_TOK_KW_USING},
    {"WEND", ZRV_TOK_KW_WEND},
    {"WHILE", ZRV_TOK_KW_WHILE},
    {"WIDTH", ZRV_TOK_KW_WIDTH},
    {"WRITE", ZRV_TOK_KW_WRITE},
    {"XOR", ZRV_TOK_KW_XOR},
};

static_assert(sizeof ZRV_KEYWORDS / sizeof ZRV_KEYWORDS[0] == ZRV_TOK_LAST_KEYWORD - ZRV_TOK_FIRST_KEYWORD + 1,
              "every keyword kind needs exactly one spelling");

// The table is alphabetical, so the entries of one initial letter are contiguous; the search
// only walks that run.
struct letter_range {
    uint8_t first;
    uint8_t end;
};

constexpr std::array<letter_range, 26> make_letter_ranges() {
    std::array<letter_range, 26> ranges{};
    constexpr size_t count = sizeof ZRV_KEYWORDS / sizeof ZRV_KEYWORDS[0];
    for (size_t i = count; i-- > 0;) {
        letter_range& range = ranges[static_cast<size_t>(ZRV_KEYWORDS[i].text[0] - 'A')];
        if (range.end == 0)
            range.end = static_cast<uint8_t>(i + 1);
        range.first = static_cast<uint8_t>(i);
    }
    return ranges;
}

constexpr std::array<letter_range, 26> kLetterRanges = make_letter_ranges();

}  // namespace

uint32_t zrv_lexer_lookup_keyword(zrv_string_view text) {
    if (text.length == 0)
        return ZRV_TOK_UNKNOWN;
    int initial = zrv_lexer_ascii_upper(static_cast<unsigned char>(text.data[0]));
    if (initial < 'A' || initial > 'Z')
        return ZRV_TOK_UNKNOWN;
    const letter_range range = kLetterRanges[static_cast<size_t>(initial - 'A')];
    for (size_t k = range.first; k < range.end; ++k) {
        const keyword& entry = ZRV_KEYWORDS[k];
        if (entry.text.size() != text.length)
            continue;
        size_t i = 1;
        while (i < text.length && zrv_lexer_ascii_upper(static_cast<unsigned char>(text.data[i])) == entry.text[i])
            ++i;
        if (i == text.length)
            return entry.kind;
    }
    return ZRV_TOK_UNKNOWN;
}
