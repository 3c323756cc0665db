' SHELL runs a command of any length whole; a program started by SHELL sees the variables its
' parent set with ENVIRON.
FUNCTION ZRMAIN() AS LONG
    LOCAL words AS STRING, line AS STRING, code AS LONG, i AS LONG
    IF INSTR(COMMAND$, "--child") > 0 THEN
        ' The child answers through its exit code.
        FUNCTION = CRC32(ENVIRON$("ZIVA32_FROM_PARENT"))
        EXIT FUNCTION
    END IF
    FOR i = 1 TO 40
        words = words + "word" + STR$(i) + " "
    NEXT
    code = SHELL("cmd /c echo " + words + "> shell_out.txt")
    PRINT "command length"; LEN("cmd /c echo " + words + "> shell_out.txt"); " exit"; code
    OPEN "shell_out.txt" FOR INPUT AS #1
    LINE INPUT #1, line
    CLOSE #1
    PRINT "echoed"; LEN(line); " ends with "; RIGHT$(RTRIM$(line), 6)
    PRINT "missing program:"; SHELL("no_such_program_here.exe")
    PRINT "empty command:"; SHELL("")
    ENVIRON "ZIVA32_FROM_PARENT=set by the parent"
    PRINT "here: "; ENVIRON$("ZIVA32_FROM_PARENT")
    code = SHELL(COMMAND$ + " --child")
    PRINT "child saw it:"; code = CRC32("set by the parent")
    ENVIRON "ZIVA32_FROM_PARENT="
    PRINT "removed: ["; ENVIRON$("ZIVA32_FROM_PARENT"); "]"
    PRINT "CRC32 "; HEX$(CRC32("123456789")); " HASH$ "; HASH$(""); " "; HASH$("abc")
    PRINT "COMBIN"; COMBIN(5, 2); COMBIN(2, 5); COMBIN(40, 20); " PERMUT"; PERMUT(5, 2); PERMUT(20, 10)
    FUNCTION = 0
END FUNCTION
