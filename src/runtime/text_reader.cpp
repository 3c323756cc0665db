// Reading text a byte at a time from any source (a file, standard input, memory in the tests):
// whole lines for LINE INPUT and comma-separated fields for INPUT. A line ends at LF, CR LF or a
// lone CR; the byte after a lone CR is given back to the source, so no byte is ever lost. Lines
// and fields of any length are kept whole in a buffer that grows as needed.
#include "runtime.h"

void rt_text_release(rt_text* text) {
    rt_free(text->data);
    text->data = 0;
    text->length = 0;
    text->capacity = 0;
}

int rt_text_push(rt_text* text, char c) {
    if (text->length + 1 >= text->capacity) {
        rt_size capacity = text->capacity ? text->capacity * 2 : 64;
        if (capacity <= text->capacity)
            return 0;
        char* grown = (char*)rt_malloc(capacity);
        if (!grown)
            return 0;
        if (text->length)
            rt_memcpy(grown, text->data, text->length);
        rt_free(text->data);
        text->data = grown;
        text->capacity = capacity;
    }
    text->data[text->length++] = c;
    return 1;
}

char* rt_text_take_string(rt_text* text) {
    char* s = rt_str_from(text->data, text->length);
    rt_text_release(text);
    return s;
}

// After a CR: a following LF belongs to the line end; any other byte is the next line's.
static void rt_reader_finish_cr(rt_reader* reader) {
    rt_u8 next = 0;
    if (reader->read_byte(reader, &next) == RT_READ_BYTE && next != '\n')
        reader->unread_byte(reader);
}

int rt_read_line(rt_reader* reader, rt_text* out) {
    rt_u8 byte = 0;
    int result = reader->read_byte(reader, &byte);
    if (result != RT_READ_BYTE)
        return result;
    for (;;) {
        if (byte == '\n')
            return RT_READ_BYTE;
        if (byte == '\r') {
            rt_reader_finish_cr(reader);
            return RT_READ_BYTE;
        }
        if (!rt_text_push(out, (char)byte))
            return RT_READ_NO_MEMORY;
        result = reader->read_byte(reader, &byte);
        if (result == RT_READ_END)
            return RT_READ_BYTE;  // the last line needs no line end
        if (result != RT_READ_BYTE)
            return result;
    }
}

// Consumes a line end that starts with byte (LF, CR LF or CR); returns whether byte was one.
static int rt_reader_line_end(rt_reader* reader, rt_u8 byte) {
    if (byte == '\n')
        return 1;
    if (byte == '\r') {
        rt_reader_finish_cr(reader);
        return 1;
    }
    return 0;
}

// The rest of a quoted field: up to the closing quote, then everything up to the separator.
static int rt_read_quoted_field(rt_reader* reader, rt_text* out) {
    rt_u8 byte = 0;
    int result = 0;
    while ((result = reader->read_byte(reader, &byte)) == RT_READ_BYTE && byte != '"') {
        if (rt_reader_line_end(reader, byte))
            return RT_READ_BYTE;
        if (!rt_text_push(out, (char)byte))
            return RT_READ_NO_MEMORY;
    }
    if (result != RT_READ_BYTE)
        return result == RT_READ_END ? RT_READ_BYTE : result;
    while ((result = reader->read_byte(reader, &byte)) == RT_READ_BYTE) {
        if (byte == ',' || rt_reader_line_end(reader, byte))
            return RT_READ_BYTE;
    }
    return result == RT_READ_END ? RT_READ_BYTE : result;
}

int rt_read_field(rt_reader* reader, rt_text* out) {
    rt_u8 byte = 0;
    int result = 0;
    do
        result = reader->read_byte(reader, &byte);
    while (result == RT_READ_BYTE && (byte == ' ' || byte == '\t'));
    if (result != RT_READ_BYTE)
        return result;
    if (byte == '"')
        return rt_read_quoted_field(reader, out);
    for (;;) {
        if (byte == ',' || rt_reader_line_end(reader, byte))
            break;
        if (!rt_text_push(out, (char)byte))
            return RT_READ_NO_MEMORY;
        result = reader->read_byte(reader, &byte);
        if (result == RT_READ_END)
            break;
        if (result != RT_READ_BYTE)
            return result;
    }
    while (out->length && (out->data[out->length - 1] == ' ' || out->data[out->length - 1] == '\t'))
        --out->length;
    return RT_READ_BYTE;
}
