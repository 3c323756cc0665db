// The preprocessor: works on lexed tokens line by line. It follows include directives into other
// files (once-only includes, a depth limit, search through the include directories), records
// macros from DEFINE lines and removes them on UNDEF, selects lines under IF/ELSE/ENDIF, expands
// macros in every other line, and passes the remaining directive lines through unchanged. Its
// output is a token list of the lexer's records, with the tokens of several files interleaved
// (every span names its file).
//
// Where each concern lives:
//   preprocessor.cpp              setup, the line loop over a file, directive dispatch
//   preprocessor_include.cpp      include directives
//   preprocessor_macros.cpp       the macro table: definition, removal, lookup, built-in and -D macros
//   preprocessor_expand.cpp       macro expansion
//   preprocessor_conditional.cpp  IF/ELSE/ENDIF conditions and line selection
//   preprocessor_diagnostics.cpp  errors with their message texts
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/diagnostics.h"
#include "support/memory.h"
#include "support/source_manager.h"
#include "support/strings.h"
#include "frontend/token.h"
#include "frontend/token_list.h"

struct zrv_build_options;

enum zrv_macro_kind : uint32_t {
    ZRV_MACRO_OBJECT = 0,
    ZRV_MACRO_FUNCTION = 1,
};

struct zrv_macro {
    uint32_t macro_kind;    // zrv_macro_kind
    zrv_string_view name;   // compared without regard to case
    zrv_buffer params;      // zrv_string_view, function-like macros only
    zrv_buffer body;        // zrv_token, the replacement
    zrv_source_span span;   // of the name where it was defined
    uint8_t variadic;       // the last parameter takes the remaining arguments
    uint8_t expanding;      // inside its own expansion: a use there is left as it is
};

// Nesting limit of includes when there are no options to read one from.
inline constexpr uint32_t ZRV_PP_DEFAULT_INCLUDE_DEPTH = 32;
// A file nested deeper than this is never processed, whatever the options say.
inline constexpr uint32_t ZRV_PP_MAX_FILE_DEPTH = 32;

// Diagnostic codes of the preprocessor (category "preprocessor").
inline constexpr uint32_t ZRV_PP_ERR_INCLUDE_NOT_FOUND = 1101;  // no candidate path can be read
inline constexpr uint32_t ZRV_PP_ERR_INCLUDE_DEPTH = 1102;      // nested deeper than the limit
inline constexpr uint32_t ZRV_PP_ERR_INCLUDE_CYCLE = 1103;      // a file includes itself
inline constexpr uint32_t ZRV_PP_ERR_INCLUDE_NAME = 1104;       // no file name after INCLUDE
inline constexpr uint32_t ZRV_PP_ERR_MACRO_NAME = 1105;         // DEFINE/UNDEF without a plain name
inline constexpr uint32_t ZRV_PP_ERR_MACRO_REDEFINED = 1106;    // a second, different definition
inline constexpr uint32_t ZRV_PP_ERR_MACRO_ARGUMENTS = 1107;    // wrong number of arguments
inline constexpr uint32_t ZRV_PP_ERR_MACRO_UNCLOSED = 1108;     // argument list not closed on its line
inline constexpr uint32_t ZRV_PP_ERR_CONDITION = 1109;          // a condition that cannot be evaluated
inline constexpr uint32_t ZRV_PP_ERR_CONDITIONAL_NESTING = 1110;  // ELSE/ENDIF without IF, IF without ENDIF
inline constexpr uint32_t ZRV_PP_ERR_EXPANSION_DEPTH = 1111;       // replacements nested too deeply

// Replacements inside replacements deeper than this are refused instead of exhausting the stack.
inline constexpr uint32_t ZRV_PP_MAX_EXPANSION_DEPTH = 200;

struct zrv_preprocessor {
    const zrv_build_options* options;  // include depth limit, type suffixes of the lexer
    zrv_source_manager* sources;
    zrv_diag_engine* diag;
    zrv_buffer macros;      // zrv_macro, in definition order
    zrv_buffer output;      // zrv_token
    zrv_buffer once_paths;  // zrv_owned_string, normalised paths of files included with ONCE
    uint32_t current_file;  // all ones before any file
    uint32_t depth;         // include nesting, 0 for the main file
    // The engine keeps only views of message texts, so the texts live in a list that outlives
    // the printing of the records: message_texts when the caller gives one (zrv_owned_string),
    // otherwise the preprocessor's own texts (released with it).
    zrv_buffer* message_texts;
    zrv_buffer own_texts;
    zrv_buffer include_stack;  // u32 ids of the files being processed, outermost first
    zrv_buffer scratch;        // zrv_token: substituted replacements awaiting their rescan, nested
    uint32_t expansion_depth;  // replacements being rescanned
    uint32_t first_chars[8];   // bit per upper-cased first byte of a macro name: a cheap "no macro" test
};

zrv_status zrv_pp_init(zrv_preprocessor* pp, const zrv_build_options* options, zrv_source_manager* sources,
                       zrv_diag_engine* diag);
void zrv_pp_release(zrv_preprocessor* pp);
void zrv_pp_release_macro(zrv_macro* macro);

// __DATE__, __TIME__ (fixed placeholder texts) and __ZRV32__ (1).
zrv_status zrv_pp_define_builtin_macros(zrv_preprocessor* pp);
// The -D symbols (zrv_string_view each): "NAME" defines NAME as 1; "NAME=VALUE" defines NAME with
// the tokens of VALUE, lexed as a line of source.
zrv_status zrv_pp_define_symbols(zrv_preprocessor* pp, const zrv_buffer* symbols);

// Lexes one file of the source manager and processes it into output.
zrv_status zrv_pp_process_file(zrv_preprocessor* pp, uint32_t file_id);
// Processes the lexed tokens of a file (ending with its end-of-file token) into output. The
// end-of-file token is appended only for the main file (depth 0).
zrv_status zrv_pp_process_tokens(zrv_preprocessor* pp, uint32_t file_id, const zrv_token* tokens, size_t count);
// The main file's token list, preprocessed in place. A list without directives and without a
// use of a macro is left as it is (nothing is copied); otherwise its entries are replaced by the
// output.
zrv_status zrv_pp_preprocess_list(zrv_preprocessor* pp, uint32_t file_id, zrv_token_list* tokens);
// True when the tokens hold a directive or an identifier that names a macro.
bool zrv_pp_needs_work(const zrv_preprocessor* pp, const zrv_token* tokens, size_t count);

// One directive line (its tokens, line end included).
zrv_status zrv_pp_process_directive(zrv_preprocessor* pp, const zrv_token* line, size_t count);
zrv_status zrv_pp_handle_include(zrv_preprocessor* pp, const zrv_token* line, size_t count);
// define and undef receive the tokens after the directive token.
zrv_status zrv_pp_handle_define(zrv_preprocessor* pp, const zrv_token* tokens, size_t count);
zrv_status zrv_pp_handle_undef(zrv_preprocessor* pp, const zrv_token* tokens, size_t count);

// Whether some macro's name starts with this byte (ASCII case folded): the test that rules out
// nearly every name without a search.
inline bool zrv_pp_may_name_macro(const zrv_preprocessor* pp, char first) {
    unsigned key = static_cast<unsigned char>(first);
    if (key >= 'a' && key <= 'z')
        key = key - 'a' + 'A';
    return (pp->first_chars[key / 32] & (1u << (key % 32))) != 0;
}
// The first macro with that name (case-insensitive), or null.
zrv_macro* zrv_pp_find_macro(const zrv_preprocessor* pp, zrv_string_view name);
bool zrv_pp_find_param(const zrv_macro* macro, zrv_string_view name, uint32_t* out_index);

// Appends the expansion of tokens (a buffer of zrv_token) to output (created when empty).
zrv_status zrv_pp_expand_token_stream(zrv_preprocessor* pp, const zrv_buffer* input, zrv_buffer* output);
// Appends the expansion of count tokens to output.
zrv_status zrv_pp_expand_tokens(zrv_preprocessor* pp, const zrv_token* tokens, size_t count, zrv_buffer* output);

// The condition of an IF line (the tokens after the directive, line end included): a name is true
// when it names a macro, a number when it is not 0; NOT inverts. Anything else is an error.
zrv_status zrv_pp_eval_conditional(zrv_preprocessor* pp, const zrv_token* tokens, size_t count, bool* out_true);

// One open IF block of a file.
struct zrv_pp_condition_frame {
    zrv_source_span span;   // of the IF directive, for an IF left open
    uint8_t active;         // lines of the current branch are kept
    uint8_t else_seen;
    uint8_t parent_active;  // the enclosing lines are kept; otherwise no branch is
};

// The IF blocks open in one file, innermost last (created at the first IF).
struct zrv_pp_conditions {
    zrv_buffer frames;  // zrv_pp_condition_frame
};

// True when lines at this point are kept.
bool zrv_pp_conditions_active(const zrv_pp_conditions* conditions);
// An IF, ELSE or ENDIF line (its tokens, the directive first).
zrv_status zrv_pp_conditions_apply(zrv_preprocessor* pp, zrv_pp_conditions* conditions, const zrv_token* line,
                                   size_t count);
// At the end of the file: an IF still open is an error.
zrv_status zrv_pp_conditions_finish(zrv_preprocessor* pp, const zrv_pp_conditions* conditions);
void zrv_pp_conditions_release(zrv_pp_conditions* conditions);

// Records an error at a span (message formatted like printf, kept in the text list) and returns
// failure, the status that ends the preprocessing; an allocation failure while recording wins.
zrv_status zrv_pp_fail(zrv_preprocessor* pp, const zrv_source_span* span, uint32_t code, zrv_status failure,
                       const char* format, ...)
    ZRV_PRINTF_FORMAT(5, 6)
    ;
