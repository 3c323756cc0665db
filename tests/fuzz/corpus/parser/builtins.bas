SUB s
  PRINT #1, a; b, c;
  OPEN "f" FOR OUTPUT AS #2 : CLOSE #2
  INPUT "n"; n$ : INPUT #1, a, b : LINE INPUT #1, l$
  WRITE #1, 1, 2 : GET #1, r : PUT 1, r : SEEK #1, 5 : LOCK 1 : UNLOCK
  ON x GOSUB a, b : ON ERROR GOTO 0 : ERROR 5
  THREAD CREATE w(1) TO h : DIALOG SET SIZE h, 1, 2 : CONTROL GET TEXT h, 1 TO t
  GRAPHIC SET POS 1, 2 : TCP OPEN 80 TO s : UDP CONNECT s
  COLOR 1, 2 : LOCATE 1 : WIDTH 80 : SLEEP 1 : MSGBOX "m"
  DATA 1, "two", 3.5 : READ v : RESTORE lbl
  MySub 1, 2 : p.q(1).r += 2 : 10 PRINT x
END SUB
