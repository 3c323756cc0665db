' Globals that start out with a value: a string only its initialiser names, and a number.
GLOBAL greeting AS STRING = "hello"
GLOBAL count AS LONG = 5

FUNCTION ZRMAIN() AS LONG
    PRINT greeting; " "; count
    greeting = greeting + "!"
    count = count + 1
    PRINT greeting; " "; count
END FUNCTION
