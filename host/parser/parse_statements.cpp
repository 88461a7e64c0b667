// Statements: the dispatch on the first word, and every statement besides the queries:
// CREATE TABLE / VIEW / INDEX, ALTER, DROP, DESCRIBE, INSERT, UPDATE, DELETE, VALIDATE,
// the pass-through statements, and GRANT, SET, COMMIT, ROLLBACK (kept as bare nodes).
#include <cstring>

#include "host/parser/parser_impl.h"
#include "host/sqlsvc/nodes.h"

namespace qen::host::parser {

sql_node* parser::statement() {
  sql_node* s = nullptr;
  if (is_kw("SELECT") || is_sp("(")) {
    s = make(NK_SSEL, {query_expression()});
  } else if (accept_kw("VALIDATE")) {
    s = make(NK_SVAL, {query_expression()});
  } else if (is_kw("CREATE")) {
    s = create_statement();
  } else if (is_kw("ALTER")) {
    s = alter_statement();
  } else if (is_kw("DROP")) {
    s = drop_statement();
  } else if (is_kw("DESCRIBE")) {
    s = describe_statement();
  } else if (is_kw("INSERT")) {
    s = insert_statement();
  } else if (is_kw("UPDATE")) {
    s = update_statement();
  } else if (is_kw("DELETE")) {
    s = delete_statement();
  } else if (is_kw("CONNECT")) {
    s = connect_statement();
  } else if (is_kw("DISCONNECT")) {
    s = disconnect_statement();
  } else if (is_kw("EXECUTE")) {
    s = execute_statement();
  } else if (is_kw("GRANT")) {
    return bare_statement(NK_SGRT);
  } else if (is_kw("SET")) {
    return bare_statement(NK_SSET);
  } else if (is_kw("COMMIT")) {
    return bare_statement(NK_SCMT);
  } else if (is_kw("ROLLBACK")) {
    return bare_statement(NK_SRBK);
  } else {
    fail("a statement (SELECT, CREATE, INSERT, UPDATE, DELETE, ALTER, DROP, DESCRIBE, ...)");
  }
  if (!at_end()) fail("the end of the statement");
  return s;
}

// GRANT, SET, COMMIT, ROLLBACK are answered with a message and never run: their words
// are read over and no shape is kept.
sql_node* parser::bare_statement(uint16_t kind) {
  while (!at_end()) advance();
  return make(kind);
}

// ---- CREATE ------------------------------------------------------------------------------

sql_node* parser::create_statement() {
  expect_kw("CREATE");
  if (accept_kw("TABLE")) return make(NK_SCRE, {create_table()});
  if (accept_kw("VIEW")) return make(NK_SCRE, {create_view()});
  if (accept_kw("UNIQUE")) {
    expect_kw("INDEX");
    return make(NK_SCRE, {create_index(true)});
  }
  if (accept_kw("INDEX")) return make(NK_SCRE, {create_index(false)});
  fail("TABLE, VIEW, INDEX or UNIQUE INDEX");
}

// CTBL {0 TABL, 1.. CDEF / CLKE / CONS in order}, or {0 TABL, 1 CAS {0 query}}.
sql_node* parser::create_table() {
  sql_node* ctbl = make(NK_CTBL, {table_name(false)});
  if (accept_kw("AS")) {
    add(ctbl, make(NK_CAS, {query_expression()}));
    return ctbl;
  }
  if (accept_kw("LIKE")) {
    sql_node* like = make(NK_CLKE);
    do add(like, table_name(false));
    while (accept_sp(","));
    add(ctbl, like);
    return ctbl;
  }
  expect_sp("(");
  do {
    if (is_kw("CONSTRAINT")) {
      advance();
      sql_node* name = name_leaf(NK_NAME, name_token("a constraint name"));
      add(ctbl, table_constraint(name));
    } else if (is_kw("PRIMARY") || is_kw("FOREIGN") || is_kw("CHECK") ||
               (is_kw("UNIQUE") && is_sp_at(1, "(")) || (is_kw("NOT") && is_kw_at(1, "NULL"))) {
      add(ctbl, table_constraint(nullptr));
    } else if (is_kw("LIKE")) {
      advance();
      add(ctbl, make(NK_CLKE, {table_name(false)}));
    } else {
      add(ctbl, column_definition());
    }
  } while (accept_sp(","));
  expect_sp(")");
  return ctbl;
}

// CDEF {0 NAME, 1 type, 2 CCHK {condition}, 3 CNNL (NOT NULL), 5 CFK {0 the REFERENCES node,
// 1.. actions}, 6 CPK (PRIMARY KEY), 7 CUNI (UNIQUE), 8 FMT format, 9 FMT informat,
// 10 LABL label, 11 LITC MESSAGE=, 12 CMTN / CMTU MSGTYPE=}. The presence markers are empty
// nodes of the matching constraint kinds [Q22]; child 11 holds MESSAGE= [Q21].
sql_node* parser::column_definition() {
  sql_node* name = name_leaf(NK_NAME, name_token("a column name or a table constraint"));
  sql_node* cdef = make(NK_CDEF, {name});
  if (!is_sp(",") && !is_sp(")") && !is_kw("FORMAT") && !is_kw("INFORMAT") && !is_kw("LABEL"))
    put(cdef, 1, data_type());
  for (;;) {
    if (is_kw("FORMAT") || is_kw("INFORMAT")) {
      bool in = is_kw("INFORMAT");
      advance();
      expect_sp("=");
      put(cdef, in ? 9 : 8, format_leaf());
    } else if (accept_kw("LABEL")) {
      expect_sp("=");
      if (tok().kind != TK_STRING) fail("a quoted label");
      put(cdef, 10, litc(NK_LABL, tok().value));
      advance();
    } else if (accept_kw("CONSTRAINT")) {
      name_token("a constraint name");  // column constraints keep no name of their own
    } else if (is_kw("NOT") && is_kw_at(1, "NULL")) {
      advance();
      advance();
      put(cdef, 3, make(NK_CNNL));
    } else if (is_kw("PRIMARY")) {
      advance();
      expect_kw("KEY");
      put(cdef, 6, make(NK_CPK));
    } else if (accept_kw("UNIQUE")) {
      put(cdef, 7, make(NK_CUNI));
    } else if (accept_kw("CHECK")) {
      expect_sp("(");
      sql_node* cond = expression();
      expect_sp(")");
      put(cdef, 2, make(NK_CCHK, {cond}));
    } else if (is_kw("REFERENCES")) {
      sql_node* fk = make(NK_CFK, {references_clause()});
      referential_actions(fk);
      put(cdef, 5, fk);
    } else if (accept_kw("MESSAGE")) {
      expect_sp("=");
      if (tok().kind != TK_STRING) fail("a quoted message");
      put(cdef, 11, litc(NK_LITC, tok().value));
      advance();
    } else if (accept_kw("MSGTYPE")) {
      expect_sp("=");
      if (accept_kw("NEWLINE")) put(cdef, 12, make(NK_CMTN));
      else if (accept_kw("USER")) put(cdef, 12, make(NK_CMTU));
      else fail("NEWLINE or USER");
    } else {
      break;
    }
  }
  return cdef;
}

// Types: CDCH {0 LITN length} for the character names; CDIN for INTEGER and SMALLINT;
// CDDE for DECIMAL, NUMERIC and NUM {0 precision, 1 scale}; CDRL for FLOAT, REAL and
// DOUBLE PRECISION; CDDT for DATE.
sql_node* parser::data_type() {
  size_t type_at = cur_start();
  std::string w = upper(name_token("a data type"));
  uint16_t kind;
  if (w == "CHARACTER" || w == "CHAR" || w == "VARCHAR") kind = NK_CDCH;
  else if (w == "INTEGER" || w == "INT" || w == "SMALLINT") kind = NK_CDIN;
  else if (w == "DECIMAL" || w == "DEC" || w == "NUMERIC" || w == "NUM") kind = NK_CDDE;
  else if (w == "FLOAT" || w == "REAL") kind = NK_CDRL;
  else if (w == "DOUBLE") {
    expect_kw("PRECISION");
    kind = NK_CDRL;
  } else if (w == "DATE") kind = NK_CDDT;
  else {
    syntax_error e;
    e.pos = pos_of(type_at);
    e.detail = "\"" + w + "\" is not a data type (CHARACTER, CHAR, VARCHAR, NUMERIC, NUM, DECIMAL, "
               "INTEGER, SMALLINT, FLOAT, REAL, DOUBLE PRECISION or DATE)";
    throw e;
  }
  if (w == "CHARACTER") accept_kw("VARYING");
  sql_node* t = make(kind);
  if (kind != NK_CDDT && accept_sp("(")) {
    if (tok().kind != TK_NUMBER) fail("a length");
    add(t, litn(tok().number));
    advance();
    if (accept_sp(",")) {
      if (tok().kind != TK_NUMBER) fail("a scale");
      add(t, litn(tok().number));
      advance();
    }
    expect_sp(")");
  }
  return t;
}

// CONS {0 NAME or absent, 1 body, 3 LITC MESSAGE=, 4 CMTN / CMTU}; bodies CUNI, CPK, CNNL
// {column NAMEs}, CCHK {condition}, CFK {0 OBJ columns, 1 the REFERENCES node, 2.. actions}.
sql_node* parser::table_constraint(sql_node* name) {
  sql_node* body;
  auto names = [this](uint16_t kind) {
    expect_sp("(");
    sql_node* b = make(kind);
    do add(b, name_leaf(NK_NAME, name_token("a column name")));
    while (accept_sp(","));
    expect_sp(")");
    return b;
  };
  if (accept_kw("UNIQUE")) {
    body = names(NK_CUNI);
  } else if (accept_kw("PRIMARY")) {
    expect_kw("KEY");
    body = names(NK_CPK);
  } else if (is_kw("NOT")) {
    advance();
    expect_kw("NULL");
    body = names(NK_CNNL);
  } else if (accept_kw("CHECK")) {
    expect_sp("(");
    body = make(NK_CCHK, {expression()});
    expect_sp(")");
  } else if (accept_kw("FOREIGN")) {
    expect_kw("KEY");
    sql_node* cols = column_name_list();
    body = make(NK_CFK, {cols, references_clause()});
    referential_actions(body);
  } else {
    fail("UNIQUE, PRIMARY KEY, NOT NULL, CHECK or FOREIGN KEY");
  }
  sql_node* cons = make(NK_CONS, {name, body});
  if (name == nullptr) put(cons, 0, nullptr);
  for (;;) {
    if (accept_kw("MESSAGE")) {
      expect_sp("=");
      if (tok().kind != TK_STRING) fail("a quoted message");
      put(cons, 3, litc(NK_LITC, tok().value));
      advance();
    } else if (accept_kw("MSGTYPE")) {
      expect_sp("=");
      if (accept_kw("NEWLINE")) put(cons, 4, make(NK_CMTN));
      else if (accept_kw("USER")) put(cons, 4, make(NK_CMTU));
      else fail("NEWLINE or USER");
    } else {
      break;
    }
  }
  return cons;
}

// The REFERENCES node: an OBJ {0 TABL, 1 OBJ of the referenced columns or absent}. [Q22]
sql_node* parser::references_clause() {
  expect_kw("REFERENCES");
  sql_node* t = table_name(false);
  sql_node* cols = nullptr;
  if (is_sp("(")) cols = column_name_list();
  return make(NK_OBJ, {t, cols});
}

void parser::referential_actions(sql_node* into) {
  while (is_kw("ON")) {
    advance();
    bool del;
    if (accept_kw("DELETE")) del = true;
    else if (accept_kw("UPDATE")) del = false;
    else fail("DELETE or UPDATE");
    uint16_t kind;
    if (accept_kw("CASCADE")) kind = del ? NK_ODC : NK_OUC;
    else if (accept_kw("RESTRICT")) kind = del ? NK_ODR : NK_OUR;
    else if (accept_kw("SET")) {
      expect_kw("NULL");
      kind = del ? NK_ODSN : NK_OUSN;
    } else if (accept_kw("NO")) {
      expect_kw("ACTION");
      kind = del ? NK_ODR : NK_OUR;
    } else {
      fail("CASCADE, RESTRICT or SET NULL");
    }
    add(into, make(kind));
  }
}

// CVEW {1 the query, 2 TABL naming the view, 4 OBJ of the column names written after it,
// 5 USIN list of the USING LIBNAME clauses, each a LITC of its text}. Slots 0, 3 and 7 stay
// empty; 6 is filled when the view is stored. [Q19]
sql_node* parser::create_view() {
  sql_node* name = table_name(false);
  sql_node* cols = nullptr;
  if (is_sp("(")) cols = column_name_list();
  expect_kw("AS");
  sql_node* q = query_expression();
  sql_node* libs = nullptr;
  if (accept_kw("USING")) {
    libs = make(NK_USIN);
    do {
      expect_kw("LIBNAME");
      size_t begin = cur_start();
      size_t end = begin;
      while (!at_end() && !is_sp(",")) {
        end = cur_start() + tok().length;
        advance();
      }
      if (end == begin) fail("a libref");
      add(libs, litc(NK_LITC, std::string(text().substr(begin, end - begin))));
    } while (accept_sp(","));
  }
  sql_node* v = make(NK_CVEW, {nullptr, q, name, nullptr, cols, libs});
  return v;
}

// CUNX / CIND {0 NAME index, 1 TABL, 2 OBJ of the key columns, or none}.
sql_node* parser::create_index(bool unique) {
  size_t at = cur_start();
  std::string index = name_token("an index name");
  check_file_name(index, at, "an index name");
  sql_node* name = name_leaf(NK_NAME, index);
  expect_kw("ON");
  sql_node* t = table_name(false);
  // Without a column list the index is a simple index on the column of its name.
  sql_node* cols = is_sp("(") ? column_name_list() : nullptr;
  return make(unique ? NK_CUNX : NK_CIND, {name, t, cols});
}

// ---- ALTER, DROP, DESCRIBE ---------------------------------------------------------------

// SALT is the definition itself [Q16]: {0 TABL, 1.. ALTA (ADD; MODIFY with flag 0x1) of CDEF
// and CONS, ALTD of column NAMEs, ALTC / ALTF of constraint NAMEs, ALTP}.
sql_node* parser::alter_statement() {
  expect_kw("ALTER");
  expect_kw("TABLE");
  sql_node* s = make(NK_SALT, {table_name(true)});
  bool any = false;
  for (;;) {
    if (accept_kw("ADD") || is_kw("MODIFY")) {
      bool modify = accept_kw("MODIFY");
      sql_node* a = make(NK_ALTA);
      if (modify) a->flags |= 0x1;
      do {
        if (!modify && accept_kw("CONSTRAINT")) {
          sql_node* n = name_leaf(NK_NAME, name_token("a constraint name"));
          add(a, table_constraint(n));
        } else if (!modify && (is_kw("PRIMARY") || is_kw("FOREIGN") || is_kw("CHECK") ||
                               (is_kw("UNIQUE") && is_sp_at(1, "(")))) {
          add(a, table_constraint(nullptr));
        } else {
          add(a, column_definition());
        }
      } while (is_sp(",") && !is_kw_at(1, "ADD") && !is_kw_at(1, "MODIFY") && !is_kw_at(1, "DROP") &&
               (advance(), true));
      add(s, a);
    } else if (accept_kw("DROP")) {
      if (accept_kw("CONSTRAINT")) {
        sql_node* c = make(NK_ALTC);
        do add(c, name_leaf(NK_NAME, name_token("a constraint name")));
        while (is_sp(",") && peek_token(1).kind == TK_NAME && !is_kw_at(1, "ADD") &&
               !is_kw_at(1, "MODIFY") && !is_kw_at(1, "DROP") && (advance(), true));
        add(s, c);
      } else if (accept_kw("FOREIGN")) {
        expect_kw("KEY");
        sql_node* c = make(NK_ALTF);
        add(c, name_leaf(NK_NAME, name_token("a constraint name")));
        add(s, c);
      } else if (accept_kw("PRIMARY")) {
        expect_kw("KEY");
        add(s, make(NK_ALTP));
      } else {
        sql_node* d = make(NK_ALTD);
        do add(d, name_leaf(NK_NAME, name_token("a column name")));
        while (is_sp(",") && !is_kw_at(1, "ADD") && !is_kw_at(1, "MODIFY") && !is_kw_at(1, "DROP") &&
               (advance(), true));
        add(s, d);
      }
    } else {
      break;
    }
    any = true;
    accept_sp(",");
  }
  if (!any) fail("ADD, MODIFY or DROP");
  return s;
}

// SDRP: one child per clause: DTBL / DVEW {TABL names}, DIND {0 OBJ of index NAMEs, 1 TABL}.
// The first name of the first clause carries the refusal flag when it names a dictionary
// table.
sql_node* parser::drop_statement() {
  expect_kw("DROP");
  sql_node* s = make(NK_SDRP);
  do {
    if (accept_kw("TABLE") || is_kw("VIEW")) {
      bool view = accept_kw("VIEW");
      sql_node* c = make(view ? NK_DVEW : NK_DTBL);
      do add(c, table_name(true));
      while (is_sp(",") && !is_kw_at(1, "TABLE") && !is_kw_at(1, "VIEW") && !is_kw_at(1, "INDEX") &&
             (advance(), true));
      add(s, c);
    } else if (accept_kw("INDEX")) {
      sql_node* names = make(NK_OBJ);
      do {
        size_t at = cur_start();
        std::string index = name_token("an index name");
        check_file_name(index, at, "an index name");
        add(names, name_leaf(NK_NAME, index));
      } while (accept_sp(","));
      expect_kw("FROM");
      add(s, make(NK_DIND, {names, table_name(true)}));
    } else {
      fail("TABLE, VIEW or INDEX");
    }
  } while (accept_sp(","));
  return s;
}

// SDES {0 DTBL, DVEW or DTBC with the named tables: TABL, or SOBT for DICTIONARY tables}.
sql_node* parser::describe_statement() {
  expect_kw("DESCRIBE");
  uint16_t kind;
  if (accept_kw("TABLE")) kind = accept_kw("CONSTRAINTS") ? NK_DTBC : NK_DTBL;
  else if (accept_kw("VIEW")) kind = NK_DVEW;
  else fail("TABLE, TABLE CONSTRAINTS or VIEW");
  sql_node* item = make(kind);
  do {
    sql_node* t = table_name(kind == NK_DVEW);
    if (kind == NK_DVEW && t->kind != NK_TABL) fail("a view name");
    add(item, t);
  } while (accept_sp(","));
  return make(NK_SDES, {item});
}

// ---- INSERT, UPDATE, DELETE --------------------------------------------------------------
// The body of each is an SLCT step [Q17]: INSERT {0 OBJ of the named columns (empty when
// none), 1 TABL or ALIA, 2 the row source}; UPDATE {0 OBJ SET list with slot 0 left empty
// and ASGN {NAME, value} from slot 1 [Q20], 1 target, 2 WHERE}; DELETE {0 an empty OBJ,
// 1 target, 2 WHERE}. Rows of VALUES are OBJ nodes under IVAL; the SET groups of INSERT
// are USET nodes of ASGN under the USET source [Q18].

// One value of a VALUES row. A number or quoted string directly followed by "," or ")"
// is the whole value: it is read as the operator levels would read it, without
// descending through all of them (a long VALUES list is mostly such values).
sql_node* parser::values_item() {
  if (cur_.kind == TK_NUMBER || cur_.kind == TK_STRING) {
    const std::string_view tx = text();
    size_t after = at_;
    while (after < tx.size() && (tx[after] == ' ' || tx[after] == '\n' || tx[after] == '\t' || tx[after] == '\r'))
      ++after;
    if (after < tx.size() && (tx[after] == ',' || tx[after] == ')')) return primary();
  }
  return expression();
}

sql_node* parser::insert_statement() {
  expect_kw("INSERT");
  expect_kw("INTO");
  sql_node* target = with_alias(table_name(true));
  sql_node* cols = make(NK_OBJ);
  if (is_sp("(") && !is_kw_at(1, "SELECT") && !is_sp_at(1, "(")) {
    sql_node* list = column_name_list();
    for (int32_t i = 0; i < list->count; ++i) add(cols, nodes::get(list, i));
    list->count = 0;
  }
  sql_node* source;
  if (is_kw("VALUES")) {
    source = make(NK_IVAL);
    while (accept_kw("VALUES")) {
      do {
        expect_sp("(");
        sql_node* row = make(NK_OBJ);
        do add(row, values_item());
        while (accept_sp(","));
        expect_sp(")");
        add(source, row);
      } while (accept_sp(","));
    }
  } else if (is_kw("SET")) {
    source = make(NK_USET);
    while (accept_kw("SET")) {
      sql_node* group = make(NK_USET);
      do {
        sql_node* col = name_leaf(NK_NAME, name_token("a column name"));
        expect_sp("=");
        add(group, make(NK_ASGN, {col, expression()}));
      } while (accept_sp(","));
      add(source, group);
    }
  } else if (is_kw("SELECT") || is_sp("(")) {
    source = query_expression();
  } else {
    fail("VALUES, SET or a query");
  }
  return make(NK_SINS, {make(NK_SLCT, {cols, target, source})});
}

sql_node* parser::update_statement() {
  expect_kw("UPDATE");
  sql_node* target = with_alias(table_name(true));
  expect_kw("SET");
  sql_node* list = make(NK_OBJ);
  put(list, 0, nullptr);
  do {
    sql_node* col = name_leaf(NK_NAME, name_token("a column name"));
    expect_sp("=");
    add(list, make(NK_ASGN, {col, expression()}));
  } while (accept_sp(","));
  sql_node* where = nullptr;
  if (accept_kw("WHERE")) where = expression();
  return make(NK_SUPD, {make(NK_SLCT, {list, target, where})});
}

sql_node* parser::delete_statement() {
  expect_kw("DELETE");
  expect_kw("FROM");
  sql_node* target = with_alias(table_name(true));
  sql_node* where = nullptr;
  if (accept_kw("WHERE")) where = expression();
  return make(NK_SDEL, {make(NK_SLCT, {make(NK_OBJ), target, where})});
}

// ---- pass-through statements -------------------------------------------------------------
// SCON {0 NAME dbms, 1 NAME alias or absent, 2 LITC connection options}; SDIS {0 NAME};
// SEXE {0 LITC the statement text, 1 NAME connection}. The options go to the pass-through
// host whole; printers blot their values.

sql_node* parser::connect_statement() {
  expect_kw("CONNECT");
  expect_kw("TO");
  sql_node* dbms = name_leaf(NK_NAME, name_token("a DBMS name"));
  sql_node* alias = nullptr;
  if (accept_kw("AS")) alias = name_leaf(NK_NAME, name_token("a connection name"));
  sql_node* options = nullptr;
  if (accept_sp("(")) options = litc(NK_LITC, raw_balanced_parens());
  sql_node* s = make(NK_SCON, {dbms, alias, options});
  if (alias == nullptr && options) put(s, 1, nullptr);
  return s;
}

sql_node* parser::disconnect_statement() {
  expect_kw("DISCONNECT");
  expect_kw("FROM");
  return make(NK_SDIS, {name_leaf(NK_NAME, name_token("a connection name"))});
}

sql_node* parser::execute_statement() {
  expect_kw("EXECUTE");
  expect_sp("(");
  sql_node* text = litc(NK_LITC, raw_balanced_parens());
  expect_kw("BY");
  return make(NK_SEXE, {text, name_leaf(NK_NAME, name_token("a connection name"))});
}

}  // namespace qen::host::parser
