// Lexes in-memory source text for the lexer tests.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "support/options.h"
#include "frontend/lexer.h"

namespace zrv_lexer_test {

// Every entry of the list as a whole token, up to the first that cannot be expanded.
inline std::vector<zrv_token> expand_all(const zrv_token_list* list) {
    std::vector<zrv_token> tokens;
    for (size_t i = 0; i < zrv_token_list_count(list); ++i) {
        zrv_token token{};
        if (zrv_token_list_expand(list, zrv_token_list_at(list, i), &token) != ZRV_STATUS_OK)
            break;
        tokens.push_back(token);
    }
    return tokens;
}

// A source file (id 1) over the given bytes, with its line table, and default options.
class source {
public:
    explicit source(const std::string& text, bool type_suffixes = true) {
        zrv_build_options_init_defaults(&options_);
        options_.allow_type_suffixes = type_suffixes ? 1 : 0;
        file_.id = 1;
        zrv_blob_init(&file_.text, text.size() + 1);
        std::memcpy(file_.text.data, text.data(), text.size());
        file_.text.data[text.size()] = 0;
        file_.text.size = text.size();
        zrv_source_build_line_offsets(&file_);
    }
    ~source() {
        zrv_blob_release(&file_.text);
        zrv_buffer_release(&file_.line_offsets);
        zrv_build_options_release(&options_);
    }
    source(const source&) = delete;
    source& operator=(const source&) = delete;

    const zrv_source_file* file() const { return &file_; }
    const zrv_build_options* options() const { return &options_; }

    // Every token up to and including the end-of-file token, as the token list gives them back.
    std::vector<zrv_token> tokens() const {
        zrv_lexer lexer{};
        zrv_token_list list{};
        std::vector<zrv_token> result;
        if (zrv_lexer_init(&lexer, &options_, &file_, nullptr) == ZRV_STATUS_OK &&
            zrv_lexer_lex_all(&lexer, &list) == ZRV_STATUS_OK)
            result = expand_all(&list);
        zrv_token_list_release(&list);
        return result;
    }

    // The same tokens scanned one by one with zrv_lexer_next.
    std::vector<zrv_token> scanned() const {
        zrv_lexer lexer{};
        std::vector<zrv_token> result;
        if (zrv_lexer_init(&lexer, &options_, &file_, nullptr) != ZRV_STATUS_OK)
            return result;
        zrv_token token{};
        while (zrv_lexer_next(&lexer, &token) == ZRV_STATUS_OK) {
            result.push_back(token);
            if (token.kind == ZRV_TOK_EOF)
                break;
        }
        return result;
    }

private:
    zrv_build_options options_{};
    zrv_source_file file_{};
};

inline std::string text_of(const zrv_token& token) { return std::string(token.text.data, token.text.length); }
inline std::string string_value(const zrv_token& token) {
    return std::string(token.value.string.data, token.value.string.length);
}

}  // namespace zrv_lexer_test
