' Local arrays go with their procedure, on every way out, together with the strings of their
' elements: calling it again and again leaves the live heap as it was.
SUB Fill(BYVAL n AS LONG)
  DIM words(1 TO 3) AS STRING
  DIM nums(10) AS LONG
  words(1) = STR$(n): words(2) = "b" + STR$(n)
  nums(n MOD 10) = n
  IF n = 5 THEN EXIT SUB
  PRINT words(1); words(2); nums(n MOD 10);
END SUB

FUNCTION ZRMAIN() AS LONG
  start = __ziva32_heap_live()
  FOR i = 1 TO 6
    Fill i
  NEXT
  PRINT
  PRINT __ziva32_heap_live() - start
END FUNCTION
