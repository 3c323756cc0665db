' The first program: compile it with  ziva32c hello.bas -o hello.exe
FUNCTION ZRMAIN() AS LONG
    PRINT "Hello, world!"
END FUNCTION
