' The sieve of Eratosthenes: every prime below a limit, ten to a line, and how many there are.
FUNCTION ZRMAIN() AS LONG
    CONST Limit = 200
    DIM composite(2 TO Limit) AS BYTE
    DIM i AS LONG, j AS LONG, count AS LONG
    FOR i = 2 TO Limit
        IF composite(i) = 0 THEN
            FOR j = i * i TO Limit STEP i
                composite(j) = 1
            NEXT j
        END IF
    NEXT i
    FOR i = 2 TO Limit
        IF composite(i) = 0 THEN
            count = count + 1
            PRINT i;
            IF count MOD 10 = 0 THEN PRINT ELSE PRINT " ";
        END IF
    NEXT i
    PRINT
    PRINT count; " primes below "; Limit
END FUNCTION
