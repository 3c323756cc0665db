// A freestanding 32-bit Windows program that calls the runtime's entry points the way compiled
// programs do and reports "N passed, N failed". It is linked with ziva32rt.o and run under
// Wine by the runtime tests, which feed its standard input, set ZIVA32_CHECK_VAR=wine-value
// in its environment and compare the console lines it prints first.

#include "../runtime_entries.h"

// The 64-bit division helpers the runtime provides for the compiler's own calls on this target.
extern "C" {
long long __divdi3(long long a, long long b);
unsigned long long __udivdi3(unsigned long long a, unsigned long long b);
long long __moddi3(long long a, long long b);
}

namespace {

// Running totals that every check updates. ZRMAIN prints them last and turns a nonzero failure
// count into exit code 1. As namespace-scope objects they start at zero.
int passed, failed;

// Compares with nulls in mind: two nulls are equal, and one null never equals a string. Otherwise
// both strings are walked until they differ or the first one ends, then the stopping characters
// are compared. So "ab" against "abc" fails on '\0' versus 'c'.
bool same_text(const char* a, const char* b) {
    if (!a || !b)
        return a == b;
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Begins a failure line with "FAIL " and the check's name; each caller finishes the line with its
// own detail.
void report_failure(const char* name) {
    ++failed;
    __ziva32_print_str("FAIL ");
    __ziva32_print_str(name);
}

// Passes when got lies within tolerance of expected on either side. SIN(15708) with tolerance 2
// passes for any result from 9998 to 10002; the default of 0 asks for an exact match.
void check_int(const char* name, int got, int expected, int tolerance = 0) {
    int difference = got > expected ? got - expected : expected - got;
    if (difference <= tolerance) {
        ++passed;
        return;
    }
    report_failure(name);
    __ziva32_print_str(": got ");
    __ziva32_print_i32(got);
    __ziva32_print_str(", expected ");
    __ziva32_print(expected);
}

// A null result is shown as <null>, so the failure line can still be printed.
void check_text(const char* name, const char* got, const char* expected) {
    if (same_text(got, expected)) {
        ++passed;
        return;
    }
    report_failure(name);
    __ziva32_print_str(": got \"");
    __ziva32_print_str(got ? got : "<null>");
    __ziva32_print_str("\", expected \"");
    __ziva32_print_str(expected);
    __ziva32_print_str("\"\r\n");
}

// For plain conditions a failure prints only the name, because there are no values to show.
void check(const char* name, bool ok) {
    if (ok) {
        ++passed;
        return;
    }
    report_failure(name);
    __ziva32_print_crlf();
}

// The fixed console lines the test compares byte for byte.
void console_output() {
    __ziva32_print(42);
    // The most negative 32-bit value is written as an expression because the literal 2147483648
    // does not fit an int; the same form appears in later checks.
    __ziva32_print_i32(-2147483647 - 1);
    __ziva32_print_crlf();
    __ziva32_print_str("A");
    __ziva32_print_zone();
    __ziva32_print_str("B");
    __ziva32_print_zone();
    __ziva32_print_i32(12345);
    __ziva32_print_crlf();
    __ziva32_print_zone();
    __ziva32_print_str("zoned");
    __ziva32_print_crlf();
    __ziva32_print_str("no zones;");
    __ziva32_print_str("joined");
    __ziva32_print(7);
}

void random_numbers() {
    // Before anything reseeds: the start-up sequence.
    int first = __ziva32_rnd(), second = __ziva32_rnd();
    check_int("first RND", first, 1103527590);
    unsigned state = 1103527590u;  // the state after the first call has no bit 31 set
    // The expected second value applies the same multiply-and-add step to the first value and
    // keeps the low 31 bits. The unsigned arithmetic wraps modulo 2^32, as the step needs.
    check_int("second RND", second, (int)((state * 1103515245u + 12345u) & 0x7FFFFFFFu));
    // This matches one step of the same formula from a zero state: 0 * 1103515245 + 12345 = 12345.
    check_int("RND seeded 0", __ziva32_rnd_i32(0), 12345);
}

void integer_maths() {
    // These integer functions work in units of 1/10000. 15708 stands for π/2 (1.5708), 27183 for e
    // and 10000 for 1. The tolerance of 2 absorbs rounding in the last place.
    check_int("SIN(15708)", __ziva32_sin(15708), 10000, 2);
    check_int("COS(0)", __ziva32_cos(0), 10000, 2);
    check_int("ATN(10000)", __ziva32_atn(10000), 7854, 2);
    check_int("EXP(10000)", __ziva32_exp(10000), 27183, 2);
    check_int("LOG(27183)", __ziva32_log(27183), 10000, 2);
    check_int("TAN(7854)", __ziva32_tan(7854), 10000, 2);
    check_int("SIN(-31416)", __ziva32_sin(-31416), 0, 2);
    // EXP(0) and LOG(10000) must be exact, because their true results are exactly 1 and 0.
    check_int("EXP(0)", __ziva32_exp(0), 10000);
    check_int("LOG(10000)", __ziva32_log(10000), 0);
    // Both sides come from the runtime, so COS(0) and SIN(π/2) must round to the very same value,
    // not merely to values near 10000.
    check_int("COS(0) = SIN(15708)", __ziva32_cos(0), __ziva32_sin(15708));
    // Integer square roots truncate: √2147483647 ≈ 46340.95 gives 46340, and √15 ≈ 3.87 gives 3.
    check_int("SQR(2147483647)", __ziva32_sqr(2147483647), 46340);
    check_int("SQR(15)", __ziva32_sqr(15), 3);
    check_int("SQR(16)", __ziva32_sqr(16), 4);
    // 2^31 overflows and wraps to the most negative value. 5^-1 is 1/5, which truncates to 0.
    check_int("2^31", __ziva32_pow_i32(2, 31), -2147483647 - 1);
    check_int("5^-1", __ziva32_pow_i32(5, -1), 0);
    // Logical NOT with -1 as true: zero becomes -1, and any nonzero value, 7 here, becomes 0
    // rather than the bitwise -8.
    check_int("NOT 0", __ziva32_lnot_i32(0), -1);
    check_int("NOT 7", __ziva32_lnot_i32(7), 0);
    // The cases that fault on the x86 divide instruction get defined results here. MIN / -1 gives
    // MIN back, MIN MOD -1 gives 0, and division by zero gives 0.
    check_int("MIN / -1", __ziva32_sdiv_i32(-2147483647 - 1, -1), -2147483647 - 1);
    check_int("MIN MOD -1", __ziva32_srem_i32(-2147483647 - 1, -1), 0);
    check_int("7 / 0", __ziva32_sdiv_i32(7, 0), 0);
    // 64-bit division: both called by name and reached through the compiler's own calls.
    volatile long long big = (1ll << 62) + 1;
    check("__divdi3 2^62+1 by 3", __divdi3(big, 3) == 1537228672809129301ll);
    check("'/' 2^62+1 by 3", big / 3 == 1537228672809129301ll);
    check("__moddi3 2^62+1 by 3", __moddi3(big, 3) == 2);
    check("__divdi3 negative", __divdi3(-big, 3) == -1537228672809129301ll);
    volatile unsigned long long top = ~0ull;
    // top is 2^64 - 1 = 18446744073709551615 = 10 × 1844674407370955161 + 5.
    check("__udivdi3", __udivdi3(top, 10) == 1844674407370955161ull);
    check("'%' unsigned", top % 10 == 5);
    // Division by zero through the helper gives 0, the same rule as the 32-bit division above.
    check("__divdi3 by 0", __divdi3(big, 0) == 0);
}

void strings() {
    // MID$ positions are 1-based, and a negative start counts back from the end. So -2 starts at
    // the second 'L', and a length of 0 takes the rest, giving "LO". A start of 0, or one beyond
    // either end, gives an empty string.
    check_text("MID$(HELLO,2,3)", __ziva32_str_mid("HELLO", 2, 3), "ELL");
    check_text("MID$(HELLO,-2,0)", __ziva32_str_mid("HELLO", -2, 0), "LO");
    check_text("MID$(HELLO,0,2)", __ziva32_str_mid("HELLO", 0, 2), "");
    check_text("MID$(HELLO,9,1)", __ziva32_str_mid("HELLO", 9, 1), "");
    check_text("MID$(HELLO,-9,2)", __ziva32_str_mid("HELLO", -9, 2), "");
    // MID$ = overwrites within the existing length and never grows the string. At position 4 only
    // two of the three characters fit in "HELLO"; -1 addresses the last character, so only one
    // fits.
    check_text("MID$ = at 4", __ziva32_str_mid_assign("HELLO", 4, "XYZ"), "HELXY");
    check_text("MID$ = at -1", __ziva32_str_mid_assign("HELLO", -1, "XYZ"), "HELLX");
    // INSTR returns a 1-based position, or 0 when nothing is found. A negative start counts from
    // the end like MID$, so -1 still finds the C at 6. An empty pattern, or a start past the end,
    // finds nothing.
    check_int("INSTR", __ziva32_str_instr("ABCABC", "C"), 3);
    check_int("INSTR from 4", __ziva32_str_instr_start("ABCABC", "C", 4), 6);
    check_int("INSTR from -1", __ziva32_str_instr_start("ABCABC", "C", -1), 6);
    check_int("INSTR empty", __ziva32_str_instr("ABCABC", ""), 0);
    check_int("INSTR past end", __ziva32_str_instr_start("ABCABC", "C", 7), 0);
    // VAL returns 0 for a leading '+' but skips surrounding blanks. A null string also reads as 0.
    check_int("VAL(+5)", __ziva32_str_val("+5"), 0);
    check_int("VAL(  42 )", __ziva32_str_val("  42 "), 42);
    check_int("VAL(null)", __ziva32_str_val(0), 0);
    // HEX$ of a negative value shows all 32 bits of its two's-complement form.
    check_text("HEX$(255)", __ziva32_str_hex(255), "FF");
    check_text("HEX$(-1)", __ziva32_str_hex(-1), "FFFFFFFF");
    check_text("BIN$(0)", __ziva32_str_bin(0), "0");
    check_text("OCT$(8)", __ziva32_str_oct(8), "10");
    check_text("STR$(MIN)", __ziva32_str_str(-2147483647 - 1), "-2147483648");
    // TRIM$ strips tabs, CR and LF as well as spaces. A null operand of concat or compare acts as
    // an empty string.
    check_text("TRIM$", __ziva32_str_trim(" \tx\r\n"), "x");
    check_text("concat", __ziva32_str_concat("ab", 0), "ab");
    check_int("compare null", __ziva32_str_compare(0, ""), 0);
    // FORMAT$ groups thousands with commas even when the pattern has no comma, as 1234567 with "#"
    // shows.
    check_text("FORMAT$ 123.45", __ziva32_str_format(12345, "###.##"), "123.45");
    check_text("FORMAT$ 5.00", __ziva32_str_format(5, "#.##"), "5.00");
    check_text("FORMAT$ 0", __ziva32_str_format(0, "#"), "0");
    check_text("FORMAT$ 1,234,567", __ziva32_str_format(1234567, "#"), "1,234,567");
    check_text("FORMAT$ 12,340.00", __ziva32_str_format(1234, "#####.##"), "12,340.00");
}

// Text against a pattern in which '9' stands for any digit.
void check_shape(const char* name, const char* text, const char* pattern) {
    // Passes only for a non-null text that matches the pattern character by character, a digit
    // wherever the pattern has '9', and ends exactly where the pattern ends. On a mismatch,
    // check_text records the failure and prints the text next to the pattern.
    bool ok = text != 0;
    int i = 0;
    for (; ok && pattern[i]; ++i)
        ok = pattern[i] == '9' ? (text[i] >= '0' && text[i] <= '9') : text[i] == pattern[i];
    if (ok && text[i] == 0) {
        ++passed;
        return;
    }
    check_text(name, text, pattern);
}

void process_information() {
    // Only the layout is checked, because the actual values depend on the clock.
    check_shape("DATE$ shape", __ziva32_date(), "99-99-9999");
    check_shape("TIME$ shape", __ziva32_time(), "99:99:99");
    // The Wine test sets ZIVA32_CHECK_VAR. An unset variable gives an empty string, not null.
    check_text("ENVIRON$ set", __ziva32_environ("ZIVA32_CHECK_VAR"), "wine-value");
    check_text("ENVIRON$ missing", __ziva32_environ("ZIVA32_CHECK_MISSING"), "");
    const char* command = __ziva32_command();
    // The command line is searched for the program's name instead of being compared whole, since
    // the path in front of it is not fixed by this program.
    int found = __ziva32_str_instr(command, "runtime_check");
    check("COMMAND$ names the program", found > 0);
    int t1 = __ziva32_timer(), t2 = __ziva32_timer();
    // The unsigned cast turns any backward step into a huge number. One comparison therefore
    // checks both that TIMER does not fall and that two back-to-back reads are close.
    check("TIMER does not run backwards", (unsigned)(t2 - t1) < 1000u);
}

void data_store() {
    bool all_stored = true;
    // The store holds exactly 1024 values, and add returns the value it stored. The values -500 to
    // 523 differ from their indexes, so a read that returned an index would be caught.
    for (int i = 0; i < 1024; ++i)
        all_stored = all_stored && __ziva32_data_add(i - 500) == i - 500;
    check("1024 DATA values stored", all_stored);
    // A 1025th add is refused and returns 1024 instead of the 77 it was given.
    check_int("1025th DATA refused", __ziva32_data_add(77), 1024);
    bool all_read = true;
    for (int i = 0; i < 1024; ++i)
        all_read = all_read && __ziva32_data_read() == i - 500;
    check("DATA read in order", all_read);
    // Reading past the last value gives 0. RESTORE rewinds to the first value, -500.
    check_int("READ past the end", __ziva32_data_read(), 0);
    __ziva32_data_restore();
    check_int("READ after RESTORE", __ziva32_data_read(), -500);
}

// Floating values travel as 12-byte long doubles and come back in ST0, as generated code passes
// them; the texts are exact, so they are compared whole.
void floating_point() {
    // The check reads the x87 control word that __ziva32_fpu_init leaves, before any real
    // arithmetic below depends on it.
    __ziva32_fpu_init();
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    check_int("control word", control, 0x037F);
    // The second argument is the number of significant digits; 16 gives sixteen 3s. Each string
    // from __ziva32_real_str or __ziva32_real_format is released with __ziva32_str_free after the
    // comparison.
    char* third = __ziva32_real_str(1.0L / 3, 16);
    check_text("STR$ of 1/3", third, "0.3333333333333333");
    __ziva32_str_free(third);
    // Large results switch to exponent form, and an exact power prints without trailing digits.
    char* big = __ziva32_real_str(__ziva32_real_pow(10, 301), 16);
    check_text("STR$ of 10^301", big, "1E+301");
    __ziva32_str_free(big);
    char* half_power = __ziva32_real_str(__ziva32_real_pow(1e300L, 0.5L), 18);
    check_text("(10^300)^0.5", half_power, "1E+150");
    __ziva32_str_free(half_power);
    char* root = __ziva32_real_str(__ziva32_real_sqr(2), 18);
    check_text("SQR(2) to 18 digits", root, "1.41421356237309505");
    __ziva32_str_free(root);
    char* sine = __ziva32_real_str(__ziva32_real_sin(1), 16);
    check_text("SIN(1)", sine, "0.8414709848078965");
    __ziva32_str_free(sine);
    char* money = __ziva32_real_format(__ziva32_real_val("1234567.125"), "#,###.##");
    check_text("FORMAT$ of a real", money, "1,234,567.12");
    __ziva32_str_free(money);
    // Parsing "0.1" must give the same long double as the compiler's own 0.1, bit for bit. The
    // denormal string must not underflow to zero.
    check("VAL of a fraction", __ziva32_real_val("0.1") == 0.1L);
    check("VAL of a denormal", __ziva32_real_val("3.6451995318824746025e-4951") > 0);
    long double ten = __ziva32_real_exp(__ziva32_real_log(10));
    // EXP(LOG(10)) may miss 10 by less than 1e-17 on either side.
    check("EXP(LOG(10))", ten > 10 - 1e-17L && ten < 10 + 1e-17L);
    // ATN(1) * 4 must equal this long double value of π exactly.
    check("ATN(1) * 4", __ziva32_real_atn(1) * 4 == 3.14159265358979323851L);
    // 2.625 and 2.5 are exact in binary, so these checks pin down how a tie comes out.
    // ROUND(2.625, 2) must give 2.62 and CINT(2.5) must give 2, while INT floors -2.5 to -3 and
    // FIX truncates it to -2.
    check_int("ROUND then CINT", __ziva32_real_to_i32(__ziva32_real_round(2.625L, 2) * 100), 262);
    check_int("INT(-2.5)", __ziva32_real_to_i32(__ziva32_real_int(-2.5L)), -3);
    check_int("FIX(-2.5)", __ziva32_real_to_i32(__ziva32_real_fix(-2.5L)), -2);
    check_int("CINT(2.5)", __ziva32_real_to_i32(2.5L), 2);
    check_int("SGN(-0.1)", __ziva32_real_sgn(-0.1L), -1);
    long double r = __ziva32_real_rnd();
    check("RND in [0, 1)", r >= 0 && r < 1);
}

// Reads fs:0, which on 32-bit Windows holds the head of the current thread's exception handler
// chain.
void* handler_chain() {
    void* head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void errors_and_objects() {
    // A TRY registration joins the head of the thread's handler chain and leaves it again.
    void* words[9] = {};
    rt_try_record* record = (rt_try_record*)words;
    void* before = handler_chain();
    // try_enter returns 0 when it registers the record. try_exit must bring back exactly the head
    // seen before, so the two calls have to be paired.
    check_int("try_enter", __ziva32_try_enter(record, 0x401000, 0x401010), 0);
    check("registered at the head", handler_chain() == words && words[0] == before && words[1] != 0);
    __ziva32_try_exit(record);
    check("unregistered", handler_chain() == before);
    // ERR is a plain global: it is set to 53 here, and __ziva32_errclear must set it back to 0.
    __ziva32_err = 53;
    __ziva32_errclear();
    check_int("ERR cleared", __ziva32_err, 0);
    // __ziva32_obj_new(8) must return 8 zeroed bytes. Slot 1 of the default vtable, called as
    // AddRef on the new object, must return 1.
    int* object = (int*)__ziva32_obj_new(8);
    check("object zeroed", object && object[0] == 0 && object[1] == 0);
    typedef int (*method)(void*);
    check_int("AddRef", ((method)__ziva32_default_vtable[1])(object), 1);
}

void input_lines() {
    // Standard input holds "12\r\n-7\n 42 \r\n", a 300-digit line, "8\n", then the text lines
    // read as strings and by STDIN$.
    const int expected[] = {12, -7, 42, 0, 8};
    const char* names[] = {"INPUT CR LF", "INPUT LF", "INPUT blanks", "INPUT long line", "INPUT after long"};
    // The first five input lines feed these five INPUT calls in order, each call taking one line.
    // A call that takes too much or too little shifts every later read.
    for (int i = 0; i < 5; ++i) {
        int value = -1;
        int result = __ziva32_input(&value);
        if (i == 3) {  // the value of 255 nines is whatever wraps; only the next line matters
            check("INPUT long line", result == value);
            continue;
        }
        check_int(names[i], value, expected[i]);
    }
    char* line = 0;
    // LINE INPUT both returns the line and stores it through the pointer.
    check_text("LINE INPUT", __ziva32_line_input(&line), "Hello, world");
    check_text("LINE INPUT stores", line, "Hello, world");
    char* text = 0;
    // INPUT into a string keeps the whole line, commas and surrounding blanks included. STDIN$
    // then takes everything left, with its inner CR LF.
    check_text("INPUT string keeps the line", __ziva32_input_str(&text), "  a, b  ");
    check_text("STDIN$ reads the rest", __ziva32_stdin(), "one\r\ntwo");
    // At the end of input, LINE INPUT gives "" and numeric INPUT returns 0.
    check_text("LINE INPUT at end", __ziva32_line_input(&line), "");
    int value = -1;
    check_int("INPUT at end", __ziva32_input(&value), 0);
}

void arrays() {
    void* array = 0;
    // The arguments act as lower bound, upper bound, element size and a preserve flag: 1 to 4
    // gives four 4-byte elements, data[0] to data[3]. The variable holds the data pointer itself,
    // with three ints of header just before it.
    int* data = (int*)__ziva32_redim(&array, 1, 4, 4, 0);
    check("REDIM allocates", data && array == data && data[0] == 0 && data[3] == 0);
    check("REDIM header", data && ((int*)data)[-3] == 1 && ((int*)data)[-2] == 4 && ((int*)data)[-1] == 4);
    for (int i = 0; i < 4; ++i)
        data[i] = 100 + i;
    // PRESERVE keeps the old elements and zeroes the two new ones. Without it, 0 to 2 gives three
    // cleared elements.
    int* kept = (int*)__ziva32_redim(&array, 1, 6, 4, 1);
    check("REDIM PRESERVE keeps", kept && kept[0] == 100 && kept[3] == 103 && kept[4] == 0 && kept[5] == 0);
    int* fresh = (int*)__ziva32_redim(&array, 0, 2, 4, 0);
    check("REDIM clears", fresh && fresh[0] == 0 && fresh[1] == 0 && fresh[2] == 0);
    // A refused REDIM returns null and leaves the variable on the previous array. 3 to 1 is an
    // empty range, and 2^31 elements of 8 bytes would need 16 GB.
    check("REDIM refuses empty range", __ziva32_redim(&array, 3, 1, 4, 1) == 0 && array == fresh);
    check("REDIM refuses 16 GB", __ziva32_redim(&array, 0, 0x7FFFFFFF, 8, 1) == 0 && array == fresh);
    // ERASE must set the variable to null.
    __ziva32_erase(&array);
    check("ERASE clears the variable", array == 0);
}

// Files in the working directory through the real Win32 calls: every mode, line ends, positions,
// records and the file system (the errors they raise end programs: tests/programs shows them).
void files_and_directories() {
    // The arguments are name, file number, mode and record length. The checks label mode 2 as
    // output, 3 as append, 1 as input and 4 as binary, and a successful open returns 1.
    check("OPEN FOR OUTPUT creates", __ziva32_file_open("f.txt", 1, 2, 0) == 1);
    // The text mixes CR LF, a lone LF and a lone CR, and each of them must end a line when the
    // file is read back.
    __ziva32_file_print_str(1, "crlf\r\nlf\ncr\rnext");
    __ziva32_file_print_crlf(1);
    __ziva32_file_write_str(1, "a, b");
    __ziva32_file_print_str(1, ",");
    __ziva32_file_write(1, -12);
    __ziva32_file_print_crlf(1);
    __ziva32_file_close(1);
    check("APPEND opens", __ziva32_file_open("f.txt", 1, 3, 0) == 1);
    __ziva32_file_print_str(1, "last");
    __ziva32_file_close(1);
    check("OPEN FOR INPUT opens", __ziva32_file_open("f.txt", 2, 1, 0) == 1);
    // The 34 bytes are 16 for the mixed text, 2 for CR LF, 6 for WRITE's quoted "a, b", 1 for the
    // comma, 3 for -12, 2 for CR LF and 4 for the appended "last".
    check_int("LOF of the text", __ziva32_lof(2), 34);
    const char* const lines[] = {"crlf", "lf", "cr", "next"};
    char* line = 0;
    for (const char* expected : lines)
        check_text("LINE INPUT #", __ziva32_line_input_file(2, &line), expected);
    char* field = 0;
    int number = 0;
    // INPUT # reads the quoted field, with the comma inside it, as one value, then reads the
    // number after the separating comma.
    check_text("INPUT # quoted field", __ziva32_file_input_str(2, &field), "a, b");
    check_int("INPUT # number", __ziva32_file_input_i32(2, &number), -12);
    check_text("last line without an end", __ziva32_line_input_file(2, &line), "last");
    // EOF is -1 (true) once everything is read, and LOC then reports the full 34 bytes.
    check_int("EOF at the end", __ziva32_eof(2), -1);
    check_int("LOC at the end", __ziva32_loc(2), 34);
    __ziva32_file_close(2);

    check("BINARY opens", __ziva32_file_open("r.bin", 3, 4, 0) == 1);
    int value = 0x0D000A41, back = 0;
    // PUT of 4 bytes at position 6 into the empty file grows it to the 10 bytes checked next.
    // After SEEK 6, GET with zero position arguments must read the same four bytes back.
    check("PUT at a position", __ziva32_file_put(3, 1, 6, &value, 4) == 1);
    check_int("LOF after PUT", __ziva32_lof(3), 10);
    __ziva32_seek(3, 6);
    check("GET after SEEK", __ziva32_file_get(3, 0, 0, &back, 4) == 1 && back == value);
    // With only file 3 open, the lowest free number is 1.
    check_int("FREEFILE", __ziva32_freefile(), 1);
    check_int("LOCK", __ziva32_file_lock(3), 0);
    check_int("UNLOCK", __ziva32_file_unlock(3), 0);
    __ziva32_file_close_all();

    // Each file system call returns 0 on success. The sequence removes everything it creates and
    // returns to the starting directory, so a later run starts from the same state.
    check_int("MKDIR", __ziva32_mkdir("sub"), 0);
    check_int("FILECOPY", __ziva32_filecopy("f.txt", "sub\\copy.txt"), 0);
    check_int("CHDIR", __ziva32_chdir("sub"), 0);
    char* dir = __ziva32_curdir();
    // CURDIR$ returns a full path, so only its last four characters are compared.
    check("CURDIR$ ends in the directory", __ziva32_str_compare(__ziva32_str_right(dir, 4), "\\sub") == 0);
    check_text("DIR$ finds the copy", __ziva32_dir("*.txt"), "copy.txt");
    // The next DIR$ call gives "" once no more names match.
    check_text("DIR$ continues", __ziva32_dir_next(), "");
    check_int("NAME", __ziva32_name_rename("copy.txt", "moved.txt"), 0);
    // 0x10 is the Win32 directory attribute, which must be clear for a plain file.
    check_int("GETATTR of a file", __ziva32_getattr("moved.txt") & 0x10, 0);
    check_int("KILL", __ziva32_kill("moved.txt"), 0);
    check_int("CHDIR back", __ziva32_chdir(".."), 0);
    check_int("RMDIR", __ziva32_rmdir("sub"), 0);

    // The OR is 0 only when both deletions return 0.
    check_int("KILL the text", __ziva32_kill("f.txt") | __ziva32_kill("r.bin"), 0);
}

}  // namespace

extern "C" int ZRMAIN(void) {
    // console_output runs first because the Wine test compares the first console lines, and any
    // FAIL line before them would shift them. random_numbers follows, before anything else draws a
    // number or reseeds.
    console_output();
    random_numbers();
    integer_maths();
    strings();
    process_information();
    data_store();
    floating_point();
    errors_and_objects();
    input_lines();
    arrays();
    files_and_directories();
    // The summary line comes last, and the exit code is 1 whenever any check failed.
    __ziva32_print_i32(passed);
    __ziva32_print_str(" passed, ");
    __ziva32_print_i32(failed);
    __ziva32_print_str(" failed");
    __ziva32_print_crlf();
    __ziva32_exit(failed ? 1 : 0);
    return 0;
}
