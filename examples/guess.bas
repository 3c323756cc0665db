' A number-guessing game. The seed is fixed, so every run hides the same number; each line of
' standard input is one guess.
FUNCTION ZRMAIN() AS LONG
    DIM secret AS LONG, guess AS LONG, tries AS LONG
    RANDOMIZE 2026
    secret = INT(RND * 100) + 1
    PRINT "I am thinking of a number from 1 to 100."
    DO
        PRINT "Your guess: ";
        INPUT guess
        tries = tries + 1
        IF guess < secret THEN
            PRINT "Too low."
        ELSEIF guess > secret THEN
            PRINT "Too high."
        END IF
    LOOP UNTIL guess = secret OR tries >= 10
    IF guess = secret THEN
        PRINT "Right! It was "; secret; ", found in "; tries; " tries."
    ELSE
        PRINT "Out of tries: it was "; secret; "."
    END IF
END FUNCTION
