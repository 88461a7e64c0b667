// The step-action trace: one log line naming the step's operator and what is done to it,
// written before each traced method call.
#include "driver/sqxexec.h"
#include "driver/sqxhost.h"

// Operator names are 8 characters, blank padded or NUL-ended when shorter.
const char* qx_name_text(const char* name, char (&text)[9]) {
  int n = 0;
  while (n < 8 && name[n] != '\0') {
    text[n] = name[n];
    ++n;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
  return text;
}

void sqxtrce(const char* name, const char* action) {
  char text[9];
  xpmlog(528, qx_name_text(name, text), action);
}
