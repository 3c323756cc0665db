' Hardware faults are caught like ERROR: an integer division by zero (a real idiv) and a read
' through a null pointer, both raised one call below the TRY.
FUNCTION Divide(BYVAL a AS LONG, BYVAL b AS LONG) AS LONG
    LOCAL r AS LONG
    ASM
        mov eax, a
        cdq
        idiv dword b
        mov r, eax
    END ASM
    Divide = r
END FUNCTION

FUNCTION ReadAt(BYVAL address AS LONG) AS LONG
    ReadAt = PEEK(address)
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    LOCAL i AS LONG
    FOR i = 1 TO 3
        TRY
            PRINT Divide(7, 2)
            PRINT Divide(1, 0)
            PRINT "no"
        CATCH
            PRINT "division fault"; ERR <> 0
        END TRY
        TRY
            PRINT ReadAt(0)
            PRINT "no"
        CATCH
            PRINT "null pointer"; ERR <> 0
        END TRY
    NEXT i
    ' The faults left no registration behind: this error ends the program.
    ERROR 4
END FUNCTION
