/* A library for the loader's tests: one exported C function. */
int qv_test_add(int a, int b) { return a + b; }
