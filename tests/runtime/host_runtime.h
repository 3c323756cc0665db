// The runtime's entry points and internal helpers as the host tests call them.
#pragma once
#include "runtime/host_win32.h"

#include "runtime/runtime.h"

extern "C" {
int __ziva32_sdiv_i32(int a, int b);
unsigned __ziva32_udiv_i32(unsigned a, unsigned b);
int __ziva32_srem_i32(int a, int b);
int __ziva32_pow_i32(int a, int b);
int __ziva32_lnot_i32(int a);
int __ziva32_abs_i32(int a);
int __ziva32_sgn_i32(int a);
int __ziva32_max(int a, int b);
int __ziva32_min(int a, int b);
int __ziva32_iif(int flag, int a, int b);
int __ziva32_int_i32(int a);
int __ziva32_fix_i32(int a);
int __ziva32_round_i32(int a);
int __ziva32_sqr(int a);
void __ziva32_bits_assign(unsigned* p, int shift, int width, unsigned value);
void __ziva32_print_i32(int n);
void __ziva32_print_crlf(void);
void __ziva32_print(int n);
void __ziva32_print_str(const char* s);
void __ziva32_print_zone(void);
}

extern "C" {
int __ziva32_sin(int a);
int __ziva32_cos(int a);
int __ziva32_tan(int a);
int __ziva32_atn(int a);
int __ziva32_exp(int a);
int __ziva32_log(int a);
}
