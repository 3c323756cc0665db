/* The benchmark in C: the same work as sieve_checksum.bas, statement for statement, so that the
   three builds (ours, clang -O0, clang -O2) can be compared. Freestanding like the runtime: it
   prints through the runtime object's entries and ends through its exit routine. */
void __ziva32_print_str(const char* s);
void __ziva32_print(int n);
void __ziva32_exit(int code);

#define LIMIT 4000000
#define ROUNDS 8
#define SIDE 5000

static unsigned char composite[LIMIT + 1];

static int count_primes(void) {
    int i, j, count = 0;
    for (i = 2; i <= LIMIT; i++)
        composite[i] = 0;
    for (i = 2; i * i <= LIMIT; i++) {
        if (composite[i] == 0) {
            for (j = i * i; j <= LIMIT; j += i)
                composite[j] = 1;
        }
    }
    for (i = 2; i <= LIMIT; i++) {
        if (composite[i] == 0)
            count++;
    }
    return count;
}

static int checksum(void) {
    unsigned sum = 0;
    int i, j;
    for (i = 1; i <= SIDE; i++) {
        for (j = 1; j <= SIDE; j++)
            sum = sum * 31u + (unsigned)((i ^ j) % 7);
    }
    return (int)sum;
}

int ZRMAIN(void) {
    int round, primes = 0;
    for (round = 1; round <= ROUNDS; round++)
        primes = count_primes();
    __ziva32_print_str("primes: ");
    __ziva32_print(primes);
    __ziva32_print_str("checksum: ");
    __ziva32_print(checksum());
    __ziva32_exit(0);
    return 0;
}
