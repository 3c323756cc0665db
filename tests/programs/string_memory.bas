' Strings are freed when they are replaced, when their procedure returns and when their array
' shrinks or goes: a million built lines leave the live heap where it was.
FUNCTION Label(BYVAL n AS LONG, prefix AS STRING) AS STRING
  LOCAL t AS STRING
  t = prefix + STR$(n)
  FUNCTION = t + "."
END FUNCTION

SUB Grow(BYREF s AS STRING)
  s = s + "x"
END SUB

FUNCTION ZRMAIN() AS LONG
  DIM names(1 TO 3) AS STRING
  name$ = "alpha"
  start = __ziva32_heap_live()
  FOR i = 1 TO 1000000
    line$ = "row " + STR$(i) + ": " + name$
  NEXT
  FOR i = 1 TO 1000
    names(1 + i MOD 3) = Label(i, "n") + LEFT$(name$, 2)
    IF LEFT$(names(1), 1) = "n" THEN x$ = UCASE$(names(1))
    SELECT CASE LEFT$(x$, 2)
      CASE "N1": y$ = "one"
      CASE ELSE: y$ = MID$(x$, 2)
    END SELECT
    Grow y$
    Grow (y$ + "z")
    PARSE "a,b,c", names()
    REDIM PRESERVE names(1 TO 2)
    REDIM names(1 TO 3)
  NEXT
  PRINT line$; " "; y$
  line$ = ""
  x$ = ""
  y$ = ""
  ERASE names
  PRINT "nothing left "; __ziva32_heap_live() <= start
  PRINT "peak below 16 MiB "; __ziva32_heap_peak() < 16777216
END FUNCTION
