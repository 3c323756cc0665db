' Inline assembly blocks.
FUNCTION AddAsm(BYVAL a AS LONG, BYVAL b AS LONG) AS LONG
    LOCAL r AS LONG
    ASM
        mov eax, a
        add eax, b
        mov r, eax
    END ASM
    AddAsm = r
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    ASM
        push eax
        pop eax
    END ASM
    PRINT AddAsm(2, 3)
    FUNCTION = 0
END FUNCTION
