' The x87 in ASM blocks: integers in and out, the popping forms in the order they are written,
' the control word's rounding and compares into the flags.
FUNCTION Hypot(BYVAL a AS LONG, BYVAL b AS LONG) AS LONG
    LOCAL r AS LONG
    ASM
        fild a
        fild a
        fmulp
        fild b
        fild b
        fmulp st(1), st
        faddp
        fsqrt
        fistp r
    END ASM
    Hypot = r
END FUNCTION

' a / b rounded as the control word says: to the nearest (ties to even) or toward zero.
FUNCTION Divide(BYVAL a AS LONG, BYVAL b AS LONG, BYVAL truncate AS LONG) AS LONG
    LOCAL r AS LONG, saved AS LONG, changed AS LONG
    ASM
        fnstcw word ptr saved
        mov ax, word ptr saved
        cmp dword ptr truncate, 0
        je keep
        or ax, 0C00h
      keep:
        mov word ptr changed, ax
        fldcw changed
        fild a
        fild b
        fdivp st(1), st
        fistp r
        fldcw saved
    END ASM
    Divide = r
END FUNCTION

' b - a through the reversed form, and whether a < b from a compare into the flags.
FUNCTION Difference(BYVAL a AS LONG, BYVAL b AS LONG) AS LONG
    LOCAL r AS LONG
    ASM
        fild a
        fild b
        fsubrp st(1), st
        fistp r
    END ASM
    Difference = r
END FUNCTION

FUNCTION Less(BYVAL a AS LONG, BYVAL b AS LONG) AS LONG
    LOCAL r AS LONG
    ASM
        fild b
        fild a
        fucomip st, st(1)
        fstp st(0)
        setb al
        movzx eax, al
        mov r, eax
    END ASM
    Less = r
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    PRINT Hypot(3, 4); " "; Hypot(5, 12)
    PRINT Divide(5, 2, 0); " "; Divide(7, 2, 0); " "; Divide(-7, 2, 1); " "; Divide(20, 3, 1)
    PRINT Difference(10, 4)
    PRINT Less(2, 3); " "; Less(3, 2); " "; Less(-5, -5)
END FUNCTION
