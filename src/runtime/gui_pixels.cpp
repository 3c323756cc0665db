// The picture as pixels: GET BITS, SET BITS and SAVE (a 24-bit BMP file).
//
// The current DC is copied into (or from) a bitmap of its own that no DC holds while its pixels
// are read or written, as the system requires.
#include "gui.h"

namespace {

struct rt_pixel_transfer {
    HDC memory_dc;
    HGDIOBJ bitmap;
    HGDIOBJ old_bitmap;
    int width, height;
};

int rt_transfer_begin(rt_pixel_transfer* transfer) {
    rt_memset(transfer, 0, sizeof *transfer);
    if (!rt_graphic_area(&transfer->width, &transfer->height))
        return 0;
    HDC dc = rt_graphic_dc();
    transfer->memory_dc = CreateCompatibleDC(dc);
    if (transfer->memory_dc == 0)
        return 0;
    transfer->bitmap = CreateCompatibleBitmap(dc, transfer->width, transfer->height);
    if (transfer->bitmap == 0) {
        DeleteDC(transfer->memory_dc);
        return 0;
    }
    transfer->old_bitmap = SelectObject(transfer->memory_dc, transfer->bitmap);
    return 1;
}

void rt_transfer_end(rt_pixel_transfer* transfer) {
    SelectObject(transfer->memory_dc, transfer->old_bitmap);
    DeleteObject(transfer->bitmap);
    DeleteDC(transfer->memory_dc);
}

void rt_transfer_header(const rt_pixel_transfer* transfer, int bits, BITMAPINFOHEADER* header) {
    rt_memset(header, 0, sizeof *header);
    header->biSize = sizeof *header;
    header->biWidth = transfer->width;
    header->biHeight = -transfer->height;  // rows top to bottom
    header->biPlanes = 1;
    header->biBitCount = (WORD)bits;
    header->biCompression = BI_RGB;
}

// Rows of the current picture, top to bottom, bits per pixel 24 or 32; rows are padded to four
// bytes. The block is new; null on failure.
rt_u8* rt_read_pixels(int bits, int* width, int* height, rt_u32* row_size) {
    rt_pixel_transfer transfer;
    if (!rt_transfer_begin(&transfer))
        return 0;
    *width = transfer.width;
    *height = transfer.height;
    *row_size = (((rt_u32)transfer.width * (rt_u32)bits + 31u) / 32u) * 4u;
    rt_u64 bytes = (rt_u64)*row_size * (rt_u64)transfer.height;
    rt_u8* pixels = bytes < 0x7FFFFFF0ull ? (rt_u8*)rt_malloc((rt_size)bytes + 1) : 0;
    if (pixels != 0) {
        BitBlt(transfer.memory_dc, 0, 0, transfer.width, transfer.height, rt_graphic_dc(), 0, 0, SRCCOPY);
        SelectObject(transfer.memory_dc, transfer.old_bitmap);
        BITMAPINFOHEADER header;
        rt_transfer_header(&transfer, bits, &header);
        if (GetDIBits(transfer.memory_dc, transfer.bitmap, 0, (UINT)transfer.height, pixels, &header,
                      DIB_RGB_COLORS) != transfer.height) {
            rt_free(pixels);
            pixels = 0;
        }
        transfer.old_bitmap = SelectObject(transfer.memory_dc, transfer.bitmap);
    }
    rt_transfer_end(&transfer);
    return pixels;
}

void rt_put_u16(rt_u8* at, rt_u32 value) {
    at[0] = (rt_u8)value;
    at[1] = (rt_u8)(value >> 8);
}

void rt_put_u32(rt_u8* at, rt_u32 value) {
    rt_put_u16(at, value & 0xFFFFu);
    rt_put_u16(at + 2, value >> 16);
}

// The whole file in memory: the 54-byte header, then the rows bottom to top.
rt_u8* rt_bmp_file(const rt_u8* rows, int width, int height, rt_u32 row_size, rt_u32* file_size) {
    rt_u32 image_size = row_size * (rt_u32)height;
    *file_size = image_size + 54u;
    rt_u8* file = (rt_u8*)rt_zalloc(*file_size);
    if (file == 0)
        return 0;
    file[0] = 'B';
    file[1] = 'M';
    rt_put_u32(file + 2, *file_size);
    rt_put_u32(file + 10, 54u);
    rt_put_u32(file + 14, 40u);
    rt_put_u32(file + 18, (rt_u32)width);
    rt_put_u32(file + 22, (rt_u32)height);
    rt_put_u16(file + 26, 1u);
    rt_put_u16(file + 28, 24u);
    rt_put_u32(file + 34, image_size);
    for (int k = 0; k < height; ++k)
        rt_memcpy(file + 54 + (rt_size)k * row_size, rows + (rt_size)(height - 1 - k) * row_size, row_size);
    return file;
}

}  // namespace

// GET BITS gives "BITS", the width and the height as 32-bit words, then w x h x 4 bytes (blue,
// green, red, 0), rows top to bottom; "" without a picture. SET BITS takes only such a block of
// the current picture's size, so it never reads past the block's end.
#define RT_BITS_HEADER 12u

static int rt_is_bits_block(const char* block) {
    return block != 0 && block[0] == 'B' && block[1] == 'I' && block[2] == 'T' && block[3] == 'S';
}

static int rt_word_at(const char* at) {
    const rt_u8* bytes = (const rt_u8*)at;
    return (int)(bytes[0] | (rt_u32)bytes[1] << 8 | (rt_u32)bytes[2] << 16 | (rt_u32)bytes[3] << 24);
}

ZIVA32_ENTRY char* __ziva32_graphic_get_bits(void) {
    int width = 0, height = 0;
    rt_u32 row_size = 0;
    rt_u8* pixels = rt_read_pixels(32, &width, &height, &row_size);
    if (pixels == 0)
        return rt_str_new(0);
    rt_u32 bytes = row_size * (rt_u32)height;
    rt_u8* block = (rt_u8*)rt_malloc(RT_BITS_HEADER + bytes + 1);
    if (block != 0) {
        rt_memcpy(block, "BITS", 4);
        rt_put_u32(block + 4, (rt_u32)width);
        rt_put_u32(block + 8, (rt_u32)height);
        rt_memcpy(block + RT_BITS_HEADER, pixels, bytes);
        block[RT_BITS_HEADER + bytes] = 0;
    }
    rt_free(pixels);
    return block != 0 ? (char*)block : rt_str_new(0);
}

ZIVA32_ENTRY int __ziva32_graphic_set_bits(const char* block) {
    rt_pixel_transfer transfer;
    if (!rt_is_bits_block(block) || !rt_transfer_begin(&transfer))
        return -1;
    if (rt_word_at(block + 4) != transfer.width || rt_word_at(block + 8) != transfer.height) {
        rt_transfer_end(&transfer);
        return -1;
    }
    SelectObject(transfer.memory_dc, transfer.old_bitmap);
    BITMAPINFOHEADER header;
    rt_transfer_header(&transfer, 32, &header);
    SetDIBits(transfer.memory_dc, transfer.bitmap, 0, (UINT)transfer.height, block + RT_BITS_HEADER, &header,
              DIB_RGB_COLORS);
    transfer.old_bitmap = SelectObject(transfer.memory_dc, transfer.bitmap);
    BitBlt(rt_graphic_dc(), 0, 0, transfer.width, transfer.height, transfer.memory_dc, 0, 0, SRCCOPY);
    rt_transfer_end(&transfer);
    rt_graphic_touched();
    return 0;
}

// Writes the picture as a 24-bit BMP file. A failure (no picture, no memory, a file that cannot
// be made or written whole) is a run-time error, which TRY catches.
ZIVA32_ENTRY int __ziva32_graphic_save(const char* path) {
    int width = 0, height = 0;
    rt_u32 row_size = 0;
    rt_u8* rows = rt_read_pixels(24, &width, &height, &row_size);
    if (rows == 0)
        return __ziva32_error(5);  // illegal function call: nothing to save
    rt_u32 file_size = 0;
    rt_u8* file = rt_bmp_file(rows, width, height, row_size, &file_size);
    rt_free(rows);
    if (file == 0)
        return __ziva32_error(7);  // out of memory
    HANDLE handle = CreateFileA(path ? path : "", GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        rt_free(file);
        return __ziva32_error(RT_ERR_PATH_NOT_FOUND);
    }
    DWORD written = 0;
    BOOL wrote = WriteFile(handle, file, file_size, &written, 0);
    CloseHandle(handle);
    rt_free(file);
    if (!wrote || written != file_size)
        return __ziva32_error(RT_ERR_DEVICE_IO);
    return 0;
}
