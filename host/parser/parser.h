// The SQL statement parser as the host's own code and the tests call it: one statement's
// text into its tree (nodes made by the module 37 node services), or predicate text into
// a condition tree. Errors come back as the message text; nothing is printed here.
#pragma once
#include <string>
#include <string_view>

#include "host/scanner/scanner.h"

struct SQLGCB;
struct sql_node;

namespace qen::host::parser {

struct parse_error_info {
  int32_t line = 0;
  int32_t column = 0;
  std::string message;  // "ERROR: Syntax error at line L column C: expected X, found Y."
};

// Null and *error filled on a syntax error (every node made on the way is freed).
sql_node* parse_statement(SQLGCB* gcb, const statement_text& text, parse_error_info* error);
sql_node* parse_statement_text(SQLGCB* gcb, std::string_view text, parse_error_info* error);
sql_node* parse_predicate(SQLGCB* gcb, std::string_view text, parse_error_info* error);

// Days from 1 January 1960 of a date literal's text (ddMONyy[yy] or yyyy-mm-dd), seconds of
// a time (hh:mm[:ss[.f]] [AM|PM]) and of a datetime (date:time); false when malformed.
bool date_value(std::string_view text, double* days);
bool time_value(std::string_view text, double* seconds);
bool datetime_value(std::string_view text, double* seconds);

}  // namespace qen::host::parser
