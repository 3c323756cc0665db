/* The floating-point benchmark in C: the same work as mandelbrot.bas, statement for statement.
   Freestanding like the runtime: it prints through the runtime object's entries. */
void __ziva32_print_str(const char* s);
void __ziva32_print(int n);
void __ziva32_exit(int code);

int ZRMAIN(void) {
    int x, y, i, total = 0, inside = 0;
    double cr, ci, zr, zi, t;
    for (y = 0; y <= 239; y++) {
        ci = y * 0.01 - 1.2;
        for (x = 0; x <= 319; x++) {
            cr = x * 0.01 - 2.2;
            zr = 0;
            zi = 0;
            i = 0;
            while (i < 300) {
                if (zr * zr + zi * zi > 4)
                    break;
                t = zr * zr - zi * zi + cr;
                zi = 2 * zr * zi + ci;
                zr = t;
                i = i + 1;
            }
            total = total + i;
            if (i == 300)
                inside = inside + 1;
        }
    }
    __ziva32_print_str("iterations: ");
    __ziva32_print(total);
    __ziva32_print_str("inside: ");
    __ziva32_print(inside);
    __ziva32_exit(0);
    return 0;
}
