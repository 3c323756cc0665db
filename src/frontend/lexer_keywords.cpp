// The keyword table: every keyword kind has exactly one spelling, the word in its name.
#include <array>
#include <string_view>

#include "frontend/lexer_internal.h"

namespace {

// One spelling with its kind. Texts must stay upper case, because same_word folds only the input's
// bytes and compares them with the table's bytes as stored.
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

// The count check catches a keyword kind added without a row here, and a row too many.
static_assert(sizeof ZRV_KEYWORDS / sizeof ZRV_KEYWORDS[0] == ZRV_TOK_LAST_KEYWORD - ZRV_TOK_FIRST_KEYWORD + 1,
              "every keyword kind needs exactly one spelling");

// Keywords are found through a small open-addressed hash table built at compile time: a word is
// hashed from its length and three of its letters, and at most a few entries are compared. The
// letters are folded with & 0xDF, which maps a-z to A-Z and no other byte of a word onto a letter,
// so a folded comparison with the upper-case texts is the case-insensitive one.
constexpr size_t kKeywordCount = sizeof ZRV_KEYWORDS / sizeof ZRV_KEYWORDS[0];
// keyword_hash reads text[1], so the lookup rejects words shorter than this before hashing. The
// bounds are checked against the table by keyword_lengths_known.
constexpr size_t kShortestKeyword = 2;
constexpr size_t kLongestKeyword = 9;
// Slots hold uint8_t entries of index + 1, so at most 255 keywords fit. A table well under full
// keeps clusters short, and it leaves an empty slot that ends every probe.
constexpr size_t kSlots = 256;

// Clears bit 5: 'a' (0x61) becomes 'A' (0x41), while '_' (0x5F) stays itself and digits fall below
// 'A'.
constexpr uint32_t fold(unsigned char c) { return c & 0xDFu; }

// Worked example for "IF": 2*127 + 'I'(73)*35 + 'F'(70)*29 + 'F'(70) = 254 + 2555 + 2030 + 70 =
// 4909, and 4909 % 256 = 45. "if" folds to the same slot.
constexpr uint32_t keyword_hash(const char* text, size_t length) {
    uint32_t h = static_cast<uint32_t>(length) * 127u + fold(static_cast<unsigned char>(text[0])) * 35u +
                 fold(static_cast<unsigned char>(text[1])) * 29u + fold(static_cast<unsigned char>(text[length - 1]));
    return h % kSlots;
}

// A zero entry marks an empty slot, and the lookup stops probing there. longest_probe is the most
// slots any keyword needed when it was inserted.
struct keyword_slots {
    std::array<uint8_t, kSlots> entry{};  // index + 1 into ZRV_KEYWORDS; 0 is an empty slot
    size_t longest_probe = 0;
};

// Linear probing in table order. A keyword whose home slot is taken moves to the next free slot,
// wrapping at kSlots, and the lookup repeats that walk.
constexpr keyword_slots make_keyword_slots() {
    keyword_slots slots{};
    for (size_t k = 0; k < kKeywordCount; ++k) {
        const std::string_view text = ZRV_KEYWORDS[k].text;
        size_t slot = keyword_hash(text.data(), text.size());
        size_t probe = 1;
        while (slots.entry[slot] != 0) {
            slot = (slot + 1) % kSlots;
            ++probe;
        }
        slots.entry[slot] = static_cast<uint8_t>(k + 1);
        if (probe > slots.longest_probe)
            slots.longest_probe = probe;
    }
    return slots;
}

constexpr keyword_slots kKeywordSlots = make_keyword_slots();

constexpr bool keyword_lengths_known() {
    for (const keyword& entry : ZRV_KEYWORDS) {
        if (entry.text.size() < kShortestKeyword || entry.text.size() > kLongestKeyword)
            return false;
    }
    return true;
}

static_assert(keyword_lengths_known(), "the lookup rejects words outside the keyword lengths at once");
// The worst case applies to keywords only. A word that is not a keyword keeps probing until it
// reaches an empty slot, which can be further along a cluster.
static_assert(kKeywordSlots.longest_probe <= 2, "keyword hash clusters: pick other factors");

// Lengths are compared first, so "ELSE" never matches a prefix of "ELSEIF". Only the input is
// folded.
bool same_word(const keyword& entry, const char* text, size_t length) {
    if (entry.text.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (fold(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(entry.text[i]))
            return false;
    }
    return true;
}

}  // namespace

// The result is the keyword's kind, or ZRV_TOK_UNKNOWN when the word is none. scan_identifier
// calls this only after it has taken a whole run of identifier bytes and found no type suffix.
uint32_t zrv_lexer_lookup_keyword(zrv_string_view text) {
    // Empty and one-byte words return here, before keyword_hash would read past them.
    if (text.length < kShortestKeyword || text.length > kLongestKeyword)
        return ZRV_TOK_UNKNOWN;
    size_t slot = keyword_hash(text.data, text.length);
    // The loop ends at the first empty slot. That depends on the table having fewer keywords than
    // slots.
    for (uint8_t index = kKeywordSlots.entry[slot]; index != 0; index = kKeywordSlots.entry[slot]) {
        const keyword& entry = ZRV_KEYWORDS[index - 1];
        if (same_word(entry, text.data, text.length))
            return entry.kind;
        // Same wrap as the insertion, so a keyword moved by a collision is still found.
        slot = (slot + 1) % kSlots;
    }
    return ZRV_TOK_UNKNOWN;
}
