/* An empty function: it takes nothing, does nothing, returns nothing. */
void util(void) {}
