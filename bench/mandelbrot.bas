' The floating-point benchmark: iterations of the Mandelbrot recurrence over a grid of points,
' the same work as mandelbrot.c, statement for statement.
FUNCTION ZRMAIN() AS LONG
    DIM x AS LONG, y AS LONG, i AS LONG, total AS LONG, inside AS LONG
    DIM cr AS DOUBLE, ci AS DOUBLE, zr AS DOUBLE, zi AS DOUBLE, t AS DOUBLE
    FOR y = 0 TO 239
        ci = y * 0.01 - 1.2
        FOR x = 0 TO 319
            cr = x * 0.01 - 2.2
            zr = 0
            zi = 0
            i = 0
            DO WHILE i < 300
                IF zr * zr + zi * zi > 4 THEN EXIT DO
                t = zr * zr - zi * zi + cr
                zi = 2 * zr * zi + ci
                zr = t
                i = i + 1
            LOOP
            total = total + i
            IF i = 300 THEN inside = inside + 1
        NEXT
    NEXT
    PRINT "iterations: "; total
    PRINT "inside: "; inside
END FUNCTION
