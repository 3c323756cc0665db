FUNCTION f(
x = #1/2/3# : a.b.c(1;2) = -2 ^ 2 AND NOT y
