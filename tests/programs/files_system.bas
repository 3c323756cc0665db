' File-system commands: MKDIR, CHDIR with CURDIR$, DIR$ over a pattern, FILECOPY, NAME, KILL,
' GETATTR and RMDIR.
SUB MakeFile(path AS STRING, text AS STRING)
    OPEN path FOR OUTPUT AS #9
    PRINT #9, text
    CLOSE #9
END SUB

FUNCTION ZRMAIN() AS LONG
    DIM s AS STRING, found AS STRING
    DIM count AS LONG

    MKDIR "sub"
    CHDIR "sub"
    PRINT "in "; RIGHT$(CURDIR$, 4)
    MakeFile "a1.txt", "one"
    MakeFile "a2.txt", "two"
    MakeFile "a3.txt", "three"
    MakeFile "b.dat", "other"

    s = DIR$("a*.txt")
    DO WHILE LEN(s) > 0
        count = count + 1
        IF LEFT$(s, 1) = "a" THEN found = found + "a"
        s = DIR$
    LOOP
    PRINT "matches:"; count; " "; found
    PRINT "none: ["; DIR$("*.none"); "]"

    FILECOPY "a2.txt", "copy.txt"
    OPEN "copy.txt" FOR INPUT AS #1
    LINE INPUT #1, s
    CLOSE #1
    PRINT "copy holds "; s
    NAME "copy.txt" AS "renamed.txt"
    PRINT "copy left: ["; DIR$("copy.txt"); "] renamed: "; DIR$("renamed.txt")
    KILL "renamed.txt"
    PRINT "after KILL: ["; DIR$("renamed.txt"); "]"
    PRINT "attribute of a directory:"; GETATTR("..") AND 16

    KILL "a1.txt"
    KILL "a2.txt"
    KILL "a3.txt"
    KILL "b.dat"
    CHDIR ".."
    RMDIR "sub"
    PRINT "sub left: "; (GETATTR(".") AND 16) = 16
    FUNCTION = 0
END FUNCTION
