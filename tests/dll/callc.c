/* A C program that calls the BASIC DLL through its import library, then loads and unloads a
   copy of it (basdyn.dll, which nothing else holds) 1000 times: each load gets fresh data, so
   the entry procedure has run exactly once in it. Freestanding: only kernel32 and the DLL. */
typedef void* HANDLE;
typedef int (__stdcall* add_fn)(int, int);
typedef int (__stdcall* count_fn)(void);

__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned);
__declspec(dllimport) int __stdcall WriteFile(HANDLE, const void*, unsigned, unsigned*, void*);
__declspec(dllimport) HANDLE __stdcall LoadLibraryA(const char*);
__declspec(dllimport) int __stdcall FreeLibrary(HANDLE);
__declspec(dllimport) void* __stdcall GetProcAddress(HANDLE, const char*);
__declspec(dllimport) void __stdcall ExitProcess(unsigned);

__declspec(dllimport) int __stdcall AddStd(int, int);
__declspec(dllimport) int __cdecl MulC(int, int);
__declspec(dllimport) void __stdcall Twice(int*);
__declspec(dllimport) const char* __stdcall Greet(int);
__declspec(dllimport) int __stdcall LoadCount(void);

static void put(const char* text) {
    unsigned length = 0, written = 0;
    while (text[length])
        ++length;
    WriteFile(GetStdHandle((unsigned)-11), text, length, &written, 0);
}

static void put_int(int value) {
    char digits[16];
    int i = 15;
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    digits[i] = 0;
    do {
        digits[--i] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        digits[--i] = '-';
    put(digits + i);
    put("\r\n");
}

void start(void) {
    int x = 21, i, failures = 0;
    put_int(AddStd(40, 2));
    put_int(MulC(6, 7));
    Twice(&x);
    put_int(x);
    put(Greet(3));
    put("\r\n");
    put_int(LoadCount());
    for (i = 0; i < 1000; ++i) {
        HANDLE dll = LoadLibraryA("basdyn.dll");
        add_fn add = dll ? (add_fn)GetProcAddress(dll, "AddStd") : 0;
        count_fn count = dll ? (count_fn)GetProcAddress(dll, "LoadCount") : 0;
        if (!add || !count || add(i, 1) != i + 1 || count() != 1)
            ++failures;
        if (!dll || !FreeLibrary(dll))
            ++failures;
    }
    put("loops failed: ");
    put_int(failures);
    ExitProcess(0);
}
