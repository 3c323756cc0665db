' The benchmark in BASIC: a sieve of Eratosthenes run a few times, then a checksum over a
' nested loop. bench/run.sh times it against the same program in C.
FUNCTION CountPrimes(BYVAL limit AS LONG) AS LONG
    DIM composite(0 TO limit) AS BYTE
    LOCAL i AS LONG, j AS LONG, count AS LONG
    FOR i = 2 TO limit
        composite(i) = 0
    NEXT i
    i = 2
    WHILE i * i <= limit
        IF composite(i) = 0 THEN
            FOR j = i * i TO limit STEP i
                composite(j) = 1
            NEXT j
        END IF
        i = i + 1
    WEND
    FOR i = 2 TO limit
        IF composite(i) = 0 THEN count = count + 1
    NEXT i
    CountPrimes = count
END FUNCTION

FUNCTION Checksum(BYVAL side AS LONG) AS LONG
    LOCAL i AS LONG, j AS LONG, total AS LONG
    FOR i = 1 TO side
        FOR j = 1 TO side
            total = total * 31 + (i XOR j) MOD 7
        NEXT j
    NEXT i
    Checksum = total
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    LOCAL round AS LONG, primes AS LONG
    FOR round = 1 TO 8
        primes = CountPrimes(4000000)
    NEXT round
    PRINT "primes: "; primes
    PRINT "checksum: "; Checksum(5000)
END FUNCTION
