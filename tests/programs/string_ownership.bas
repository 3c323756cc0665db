' Every string variable owns its value: copies where two would share one, the old value freed
' on assignment, by-value parameters and function results handed over without sharing.
GLOBAL greeting AS STRING
GLOBAL other$

FUNCTION Twice(BYVAL s AS STRING) AS STRING
  s = s + s
  Twice = s
END FUNCTION

FUNCTION Pick(n AS LONG) AS STRING
  FUNCTION = "many"
  IF n = 1 THEN
    FUNCTION = "one"
    EXIT FUNCTION
  END IF
  FUNCTION = "more"
END FUNCTION

FUNCTION ZRMAIN() AS LONG
  greeting = "hello": other$ = "x"
  PRINT greeting; other$
  greeting = greeting + " world"
  other$ = Twice(other$)
  PRINT greeting; " "; other$; " "; Twice("ab"); " "; Pick(1); Pick(2)
  a$ = "abc"
  b$ = a$
  a$ = "def"
  SWAP a$, b$
  PRINT a$; b$
  MID$(a$, 2) = "XY"
  a$ += "!"
  PRINT a$; " "; LEN(a$ + b$)
  DIM t(2) AS STRING
  t(0) = "zero": t(1) = t(0) + "1"
  REDIM PRESERVE t(1)
  PRINT t(0); t(1); UBOUND(t)
  SELECT CASE LEFT$(a$, 1) + "?"
    CASE "b?": PRINT "b"
    CASE "a?": PRINT "a"
  END SELECT
END FUNCTION
