' Calls a DLL that ziva32-link made from a C object: exports from its .drectve directive
' (CDECL) and from the DLL's own .def (a stdcall function renamed).
DECLARE FUNCTION add LIB "cdll" CDECL (BYVAL a AS LONG, BYVAL b AS LONG) AS LONG
DECLARE FUNCTION Doubled LIB "cdll.dll" (BYVAL a AS LONG) AS LONG

FUNCTION ZRMAIN() AS LONG
    PRINT add(2, 3)
    PRINT Doubled(21)
END FUNCTION
