' The string toolkit from BASIC: counting, replacing, fields by delimiter sets and by the
' comma-separated rules, PARSE into arrays and variables, and POKE$/PEEK$.
FUNCTION ZRMAIN() AS LONG
  DIM parts(0 TO 3) AS STRING
  DIM two(0 TO 1) AS STRING
  PRINT TALLY("aaaa", "aa"); " "; TALLY("abcabc", "bc"); " "; TALLY("abc", ""); " "; TALLY("", "a")
  PRINT REPLACE$("aaa", "aa", "b"); "|"; REPLACE$("abc", "", "x"); "|"; REPLACE$("a.b.c", ".", "::")
  PRINT REVERSE$("hello"); "|"; REVERSE$("")
  q$ = CHR$(34)
  csv$ = "a," + q$ + "b,c" + q$ + ",d"
  PRINT PARSE$("x, y ,z", 2); "|"; PARSE$(csv$, 2); "|"; PARSE$("a,b,c", -1); "|"; PARSE$("a,b", 3); "|"; PARSE$("a,b", 0); "|"
  PRINT PARSECOUNT(csv$); " "; PARSECOUNT(""); " "; PARSECOUNT("a;;b", ";"); " "; PARSECOUNT(",a,", ",")
  PRINT PARSE$("a," + q$ + "b", 2); "|"; PARSE$(q$ + " x " + q$ + " ,y", 1); "|"; PARSE$(",a,", ",", -1); "|"
  PRINT PARSE$("a;;b", ";", 2); "|"; PARSE$("a;;b", ";", 3); "|"; PARSE$(";a;", ";", 1); "|"
  PRINT FIELD$(",a,,b,", ",", 1); "|"; FIELD$(",a,,b,", ",", 2); "|"; FIELD$(",a,,b,", ",", 3); "|"
  PRINT VERIFY("abc", "abc"); " "; VERIFY("abx", "abc"); " "; VERIFY("", "a"); " "; VERIFY("a", ""); " "; EXTRACT$("a1b2", "0123456789")
  PRINT REMOVE$("abcabc", "b"); "|"; REMAIN$("key=value", "="); "|"; REMAIN$("key", "="); "|"
  PRINT JOIN$("left", "right", " & "); "|"; SPLITCOUNT("a,b,,c", ","); " "; SPLITCOUNT("", ","); " "; SPLITCOUNT("abc", "")
  PARSE "one,two,three", two()
  PRINT two(0); "|"; two(1)
  PARSE "p;q", ";", parts()
  PRINT parts(0); "|"; parts(1); "|"; parts(2); "|"; parts(3); "|"
  PARSE "k=v", "=", k$, v$
  PRINT k$; "->"; v$
  buffer$ = SPACE$(16)
  POKE$ STRPTR(buffer$), "hi"
  PRINT PEEK$(STRPTR(buffer$), 10); "|"; PEEK$(STRPTR(buffer$), 1); "|"; PEEK$(STRPTR(buffer$), 0); "|"
END FUNCTION
