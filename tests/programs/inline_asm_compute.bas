' ASM blocks that compute: a loop in registers, the time-stamp counter, the processor's vendor
' string written into a string's bytes, and a division by zero caught by TRY.
FUNCTION Sum100() AS LONG
    LOCAL total AS LONG
    ASM
        xor eax, eax
        mov ecx, 1
      again:
        add eax, ecx
        inc ecx
        cmp ecx, 100
        jle again
        mov total, eax
    END ASM
    Sum100 = total
END FUNCTION

' Two blocks of one procedure may use the same label names.
FUNCTION CountDown(BYVAL n AS LONG) AS LONG
    LOCAL steps AS LONG
    ASM
        mov ecx, n
        xor eax, eax
      again:
        test ecx, ecx
        jz done
        inc eax
        dec ecx
        jmp again
      done:
        mov steps, eax
    END ASM
    ASM
        mov eax, steps
        shl eax, 1
      done:
        mov steps, eax
    END ASM
    CountDown = steps
END FUNCTION

'' A colon with a space before it separates instructions, as it separates statements.
FUNCTION Five() AS LONG
    LOCAL r AS LONG
    ASM
        xor eax, eax : mov ecx, 5   ; the count: five rounds : no more
      more: inc eax : dec ecx : jnz more
        mov r, eax
    END ASM
    Five = r
END FUNCTION

' Jumps from a block to the procedure's BASIC labels.
FUNCTION Sign(BYVAL n AS LONG) AS LONG
    ASM
        cmp dword ptr n, 0
        jl negative
        je zero
    END ASM
    Sign = 1
    EXIT FUNCTION
negative:
    Sign = -1
    EXIT FUNCTION
zero:
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    LOCAL lo AS LONG, hi AS LONG, p AS LONG, i AS LONG, letters AS LONG
    LOCAL v AS STRING
    PRINT Sum100()
    PRINT CountDown(21)
    PRINT Sign(5); Sign(-7); Sign(0)
    PRINT Five()
    ASM
        rdtsc
        mov lo, eax
        mov hi, edx
    END ASM
    PRINT "clock running: "; (lo <> 0 OR hi <> 0)
    v = SPACE$(12)
    p = STRPTR(v)
    ASM
        xor eax, eax
        cpuid
        mov edi, p
        mov [edi], ebx
        mov [edi + 4], edx
        mov [edi + 8], ecx
    END ASM
    FOR i = 1 TO 12
        IF ASC(MID$(v, i, 1)) > 32 AND ASC(MID$(v, i, 1)) < 127 THEN letters = letters + 1
    NEXT i
    PRINT "vendor letters:"; letters
    TRY
        ASM
            mov eax, 7
            cdq
            xor ecx , ecx
            idiv ecx
        END ASM
        PRINT "no fault"
    CATCH
        PRINT "division fault caught"; ERR <> 0
    END TRY
END FUNCTION
