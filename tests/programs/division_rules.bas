' Integer division and remainder by constants and by variables agree, the edge cases included:
' a zero divisor gives 0, INT_MIN divided by -1 gives INT_MIN with remainder 0.
FUNCTION ZRMAIN() AS LONG
    LOCAL a AS LONG, b AS LONG, z AS LONG, m AS LONG
    a = -2147483647 - 1
    b = -7
    z = 0
    m = -1
    PRINT a \ 7; a MOD 7; b \ 2; b MOD 2; b \ -2; b MOD -2; 7 \ 1
    PRINT a \ m; a MOD m; b \ z; b MOD z; a \ 1; a MOD 1
    PRINT a \ -1; a MOD -1; b \ 0; b MOD 0
END FUNCTION
