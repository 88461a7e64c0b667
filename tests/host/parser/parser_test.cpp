// The statement parser: every statement form into its tree (printed compactly, kinds and
// slots), and syntax errors with their messages.
#include <gtest/gtest.h>

#include <string>

#include <memory>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/kernel/kernel.h"
#include "host/parser/parser.h"
#include "tests/host/parser/tree_print.h"

namespace {

using qen::host::parser::parse_error_info;
using qen::host::parser::parse_statement_text;

// Fixture that turns a statement into one comparable string. The table-driven tests hand each text
// to tree() and compare the result with the table, while the tests of bounds, passwords and
// dictionary targets call the parser themselves because they need the nodes or must avoid the
// printer. The host is started before each test, ahead of any parsing. Trees belong to the caller
// of the parser, so a test that parses directly also calls free_tree.
class Parser : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
  // Returns the printed tree on success and the parser's error message on failure. The two share
  // one return value, so the same helper serves the shape tables and the error table, and a query
  // that unexpectedly fails to parse shows its message in the mismatch instead of crashing.
  std::string tree(const std::string& text) {
    parse_error_info e;
    sql_node* t = parse_statement_text(nullptr, text, &e);
    if (t == nullptr) return e.message;
    // Printing has to come before the free; the result is a string of its own, so it outlives the
    // nodes.
    std::string r = parser_test::print(t);
    qen::host::nodes::free_tree(nullptr, &t);
    return r;
  }
};

// One table row. The second field is the full expected result of tree(): a printed tree in the
// first two tables, an error message in kSyntaxErrors. It is compared character by character, so
// spacing counts.
struct shape_case {
  const char* text;
  const char* tree;
};

// Children print in slot order, with "-" for an empty slot before a filled one. INTO prints after
// OBJ, TABL and nine dashes, so it sits in slot 11 of SLCT. A sorted query has its SELECT in slot
// 1 of SORT and ORDR in slot 3. JTAG is 0 for inner and cross, 1 left, 2 right, 3 full, 100 for
// natural inner and 203 for union join. The number after a slash in LITN marks a date (1), time
// (2) or datetime (3): '12:30't is 12*3600 + 30*60 = 45000/2. The last row has 16 INTO targets,
// one more than a node block holds.
const shape_case kQueries[] = {
    {"select a, b as x label='Lbl' format=date9., t.* from lib.t1 as t where a = 1 and b > 2 or not c",
     "(SSEL (SLCT (OBJ NAME:a (ASGN ANAM:x NAME:b LABL:'Lbl' FMT:DATE9.) (VDOT NAME:t STAR)) "
     "(ALIA TABL:LIB.t1 NAME:t) (LOR (LAND (CEQ NAME:a LITN:1) (CGT NAME:b LITN:2)) (LNOT NAME:c))))"},
    {"select distinct count(*), sum(distinct x) from t group by a having count(*) > 1 order by 1 desc, b",
     "(SSEL (SORT - (SELU (OBJ (FLST FNAM:COUNT STAR) (FLST FNAM:SUM (FDIS NAME:x))) TABL:t - (GRP NAME:a) "
     "(CGT (FLST FNAM:COUNT STAR) LITN:1)) - (ORDR (DESC LITN:1) (ASC NAME:b))))"},
    {"select * from a left join b on a.x = b.x natural inner join c cross join d",
     "(SSEL (SLCT (OBJ STAR) (JOIN - (FROM (JOIN - (FROM (OTRJ - (FROM TABL:a TABL:b) (CEQ (VDOT NAME:a NAME:x) "
     "(VDOT NAME:b NAME:x)) JTAG:1) TABL:c) - JTAG:100) TABL:d) - JTAG:0)))"},
    {"select * from a full join b using (k, l), c right outer join d on 1",
     "(SSEL (SLCT (OBJ STAR) (FROM (OTRJ - (FROM TABL:a TABL:b) - JTAG:3 (OBJ NAME:k NAME:l)) "
     "(OTRJ - (FROM TABL:c TABL:d) LITN:1 JTAG:2))))"},
    {"select * from a union join b", "(SSEL (SLCT (OBJ STAR) (OTRJ - (FROM TABL:a TABL:b) - JTAG:203)))"},
    {"select * from a union corr all select * from b except select * from c intersect select * from d",
     "(SSEL (XCPT - (FROM (UALL - (FROM (SLCT (OBJ STAR) TABL:a) (SLCT (OBJ STAR) TABL:b)) - BYNM) "
     "(NSCT - (FROM (SLCT (OBJ STAR) TABL:c) (SLCT (OBJ STAR) TABL:d))))))"},
    {"select a from x outer union corr select b from y",
     "(SSEL (OTRU - (FROM (SLCT (OBJ NAME:a) TABL:x) (SLCT (OBJ NAME:b) TABL:y)) - BYNM))"},
    {"(select a from x) except all (select a from y) order by 1",
     "(SSEL (SORT - (XALL - (FROM (SLCT (OBJ NAME:a) TABL:x) (SLCT (OBJ NAME:a) TABL:y))) - (ORDR (ASC LITN:1))))"},
    {"select * from (select x from t) as v (c1), connection to ora (select * from emp) as e",
     "(SSEL (SLCT (OBJ STAR) (FROM (ILVW - (SLCT (OBJ NAME:x) TABL:t) - NAME:v (OBJ NAME:c1)) "
     "(EXTR NAME:ora LITC:'select * from emp' - NAME:e))))"},
    {"select * from (a inner join b on a.k = b.k)",
     "(SSEL (SLCT (OBJ STAR) (JOIN - (FROM TABL:a TABL:b) (CEQ (VDOT NAME:a NAME:k) (VDOT NAME:b NAME:k)) JTAG:0)))"},
    {"select length(b), left(b), b length=4 from t",
     "(SSEL (SLCT (OBJ (FLST FNAM:LENGTH NAME:b) (FLST FNAM:LEFT NAME:b) (ASGN - NAME:b - - - LITN:4)) TABL:t))"},
    {"select label, format label='F' format=5., length, informat from t where label = 1 group by format order by length",
     "(SSEL (SORT - (SLCT (OBJ NAME:label (ASGN - NAME:format LABL:'F' FMT:5.) NAME:length NAME:informat) TABL:t "
     "(CEQ NAME:label LITN:1) (GRP NAME:format)) - (ORDR (ASC NAME:length))))"},
    {"select a into :m1 - :m3 from t",
     "(SSEL (SLCT (OBJ NAME:a) TABL:t - - - - - - - - - (INTO (INTO HNAM:m1 - HNAM:m3))))"},
    {"select a into :l separated by ',' notrim, :b from t",
     "(SSEL (SLCT (OBJ NAME:a) TABL:t - - - - - - - - - (INTO (INTO HNAM:l LITC:',' - NULL) HNAM:b)))"},
    {"select case when a > 1 then 'x' else 'y' end, case a when 1 then 2 end from t",
     "(SSEL (SLCT (OBJ (CASE - (WHEN (CGT NAME:a LITN:1) LITC:'x') (WHEN - LITC:'y')) "
     "(CASE NAME:a (WHEN LITN:1 LITN:2))) TABL:t))"},
    {"select * from t where a between 1 and 2 and b not in (1, 2, 3) and c like 'a%' escape '\\' and "
     "d contains 'x' and e is not missing and f =* 'smith'",
     "(SSEL (SLCT (OBJ STAR) TABL:t (LAND (BETW NAME:a LITN:1 LITN:2) (NIN NAME:b (SET LITN:1 LITN:2 LITN:3)) "
     "(LIKE NAME:c LITC:'a%' LITC:'\\') (CONT NAME:d LITC:'x') (NTNL NAME:e) (SDX NAME:f LITC:'smith'))))"},
    {"select * from t where a not between 1 and 2 or b not like 'x' or c not contains 'y' or d is null "
     "or not exists (select * from u) or e sounds like 'ab'",
     "(SSEL (SLCT (OBJ STAR) TABL:t (LOR (NBTW NAME:a LITN:1 LITN:2) (NLKE NAME:b LITC:'x') (NCON NAME:c LITC:'y') "
     "(ISNL NAME:d) (NEXS (SLCT (OBJ STAR) TABL:u)) (SDX NAME:e LITC:'ab'))))"},
    {"select * from t where a in (select b from u) and exists (select 1 from v) and x > all (select y from z) "
     "and w = any (select q from r)",
     "(SSEL (SLCT (OBJ STAR) TABL:t (LAND (IN NAME:a (SLCT (OBJ NAME:b) TABL:u)) (EXST (SLCT (OBJ LITN:1) TABL:v)) "
     "(CGT NAME:x (SALL (SLCT (OBJ NAME:y) TABL:z))) (CEQ NAME:w (SANY (SLCT (OBJ NAME:q) TABL:r))))))"},
    {"select (select max(x) from u) from t where a eqt 'x' and b ne 2 and c ^= 3 and d <> 4",
     "(SSEL (SLCT (OBJ (SLCT (OBJ (FLST FNAM:MAX NAME:x)) TABL:u)) TABL:t (LAND (CTEQ NAME:a LITC:'x') "
     "(CNE NAME:b LITN:2) (CNE NAME:c LITN:3) (CNE NAME:d LITN:4))))"},
    {"select '01jan1960'd, '12:30't, '01jan1960:00:00:01'dt, '4142'x, 'my name'n, 0FFx, ., .A, "
     "'2024-02-29'd, '1:00pm't from t",
     "(SSEL (SLCT (OBJ LITN:0/1 LITN:45000/2 LITN:1/3 LITC:'AB' NAME:my name LITN:255 LITN:. LITN:.A "
     "LITN:23435/1 LITN:46800/2) TABL:t))"},
    {"select * from t where 1 < a < 3 and 1 < b <= 4",
     "(SSEL (SLCT (OBJ STAR) TABL:t (LAND (CLT LITN:1 NAME:a LITN:3) (CLT LITN:1 NAME:b) (CLE NAME:b LITN:4))))"},
    {"select a ** b ** c, -a + +b * c / d || e, a >< b, user, calculated z from t",
     "(SSEL (SLCT (OBJ (APOW NAME:a (APOW NAME:b NAME:c)) (CONC (AADD (ANEG NAME:a) (ADIV (AMUL (APOS NAME:b) "
     "NAME:c) NAME:d)) NAME:e) (MIN NAME:a NAME:b) USER XNAM:z) TABL:t))"},
    {"select put(a, date9.), substring(b from 1 for 2), trim(leading 'x' from c), trim(d), trim(trailing from f), coalesce(a, b), "
     "input(e, 8.2) from t",
     "(SSEL (SLCT (OBJ (FLST FNAM:PUT NAME:a FMT:DATE9.) (FLST (FSUB) NAME:b LITN:1 LITN:2) "
     "(FLST (LEAD) LITC:'x' NAME:c) (FLST FNAM:TRIM NAME:d) (FLST (TRL) NAME:f) (FLST FNAM:COALESCE NAME:a NAME:b) "
     "(FLST FNAM:INPUT NAME:e FMT:8.2)) TABL:t))"},
    {"select a 'Label A' length=8 transcode=no from dictionary.tables",
     "(SSEL (SLCT (OBJ (ASGN - NAME:a LABL:'Label A' - - LITN:8 LITC:'no')) SOBT:TABLES))"},
    {"select * from t(pw=secret where=(a=1)) , u(read=x) as u2, 'a/b.db'",
     "(SSEL (SLCT (OBJ STAR) (FROM TABL:t(where=(a=1))[pw] (ALIA TABL:u[pw] NAME:u2) TABL:'a/b.db')))"},
    {"select a from t order by a", "(SSEL (SORT - (SLCT (OBJ NAME:a) TABL:t) - (ORDR (ASC NAME:a))))"},
    {"select 1", "(SSEL (SLCT (OBJ LITN:1)))"},
    {"select a format=e8601da10. informat=$char. , b format=comma10.2, c format=best. from t",
     "(SSEL (SLCT (OBJ (ASGN - NAME:a - FMT:E8601DA10. FMT:$CHAR0.) (ASGN - NAME:b - FMT:COMMA10.2) "
     "(ASGN - NAME:c - FMT:BEST0.)) TABL:t))"},
    {"select a into :v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12, :v13, :v14, :v15, :v16 from t",
     "(SSEL (SLCT (OBJ NAME:a) TABL:t - - - - - - - - - (INTO HNAM:v1 HNAM:v2 HNAM:v3 HNAM:v4 HNAM:v5 HNAM:v6 "
     "HNAM:v7 HNAM:v8 HNAM:v9 HNAM:v10 HNAM:v11 HNAM:v12 HNAM:v13 HNAM:v14 HNAM:v15 HNAM:v16)))"},
};

// Column attributes go to fixed slots of CDEF whatever their order in the text. Counting from NAME
// in slot 0 and the type in slot 1, CHECK is 2, NOT NULL 3, REFERENCES 5, PRIMARY KEY 6, UNIQUE 7,
// FORMAT 8, LABEL 10, MESSAGE 11 and MSGTYPE 12. Column a gives format, label, then not null, yet
// prints CNNL first. Repeated VALUES clauses merge into one IVAL, whereas each SET clause of an
// INSERT keeps its own USET. GRANT and SET OPTION yield a bare statement node with no children.
const shape_case kOtherStatements[] = {
    {"create table x (a char(10) format=$10. label='A' not null, b num primary key, c integer check (c > 0), "
     "d date, e double precision unique references y on update set null message='m' msgtype=newline, "
     "constraint pk primary key (a, b) message='bad' msgtype=user, foreign key (c) references y (z) on delete cascade)",
     "(SCRE (CTBL TABL:x (CDEF NAME:a (CDCH LITN:10) - (CNNL) - - - - FMT:$10. - LABL:'A') "
     "(CDEF NAME:b (CDDE) - - - - (CPK)) (CDEF NAME:c (CDIN) (CCHK (CGT NAME:c LITN:0))) (CDEF NAME:d (CDDT)) "
     "(CDEF NAME:e (CDRL) - - - (CFK (OBJ TABL:y) (OUSN)) - (CUNI) - - - LITC:'m' CMTN) "
     "(CONS NAME:pk (CPK NAME:a NAME:b) - LITC:'bad' CMTU) "
     "(CONS - (CFK (OBJ NAME:c) (OBJ TABL:y (OBJ NAME:z)) (ODC)))))"},
    {"create table x like y", "(SCRE (CTBL TABL:x (CLKE TABL:y)))"},
    {"create table x as select * from y order by 1",
     "(SCRE (CTBL TABL:x (CAS (SORT - (SLCT (OBJ STAR) TABL:y) - (ORDR (ASC LITN:1))))))"},
    {"create table s.x (a varchar(5), b numeric(8,2), c real, d smallint, f float, g character)",
     "(SCRE (CTBL TABL:S.x (CDEF NAME:a (CDCH LITN:5)) (CDEF NAME:b (CDDE LITN:8 LITN:2)) (CDEF NAME:c (CDRL)) "
     "(CDEF NAME:d (CDIN)) (CDEF NAME:f (CDRL)) (CDEF NAME:g (CDCH))))"},
    {"create view v (p, q) as select * from t using libname l 'path', libname m base 'p2'",
     "(SCRE (CVEW - (SLCT (OBJ STAR) TABL:t) TABL:v - (OBJ NAME:p NAME:q) (USIN LITC:'l 'path'' LITC:'m base 'p2'')))"},
    {"create unique index i on t (a, b)", "(SCRE (CUNX NAME:i TABL:t (OBJ NAME:a NAME:b)))"},
    {"create index j on t (a)", "(SCRE (CIND NAME:j TABL:t (OBJ NAME:a)))"},
    {"alter table t add e num, constraint c1 unique (e) modify a char(20) drop b, c drop constraint c1 "
     "drop foreign key f drop primary key",
     "(SALT TABL:t (ALTA (CDEF NAME:e (CDDE)) (CONS NAME:c1 (CUNI NAME:e))) (ALTA (CDEF NAME:a (CDCH LITN:20))) "
     "(ALTD NAME:b NAME:c) (ALTC NAME:c1) (ALTF NAME:f) (ALTP))"},
    {"drop table a, b, view v, index i from t",
     "(SDRP (DTBL TABL:a TABL:b) (DVEW TABL:v) (DIND (OBJ NAME:i) TABL:t))"},
    {"describe table a, dictionary.tables", "(SDES (DTBL TABL:a SOBT:TABLES))"},
    {"describe table constraints a", "(SDES (DTBC TABL:a))"},
    {"describe view v", "(SDES (DVEW TABL:v))"},
    {"insert into t (a, b) values (1, 'x'), (2, 'y') values (3, 'z')",
     "(SINS (SLCT (OBJ NAME:a NAME:b) TABL:t (IVAL (OBJ LITN:1 LITC:'x') (OBJ LITN:2 LITC:'y') (OBJ LITN:3 LITC:'z'))))"},
    {"insert into t set a = 1, b = 2 set a = 3",
     "(SINS (SLCT (OBJ) TABL:t (USET (USET (ASGN NAME:a LITN:1) (ASGN NAME:b LITN:2)) (USET (ASGN NAME:a LITN:3)))))"},
    {"insert into t select * from u", "(SINS (SLCT (OBJ) TABL:t (SLCT (OBJ STAR) TABL:u)))"},
    {"update t as x set a = a + 1, b = 'q' where c = 1",
     "(SUPD (SLCT (OBJ - (ASGN NAME:a (AADD NAME:a LITN:1)) (ASGN NAME:b LITC:'q')) (ALIA TABL:t NAME:x) "
     "(CEQ NAME:c LITN:1)))"},
    {"delete from t where a is null", "(SDEL (SLCT (OBJ) TABL:t (ISNL NAME:a)))"},
    {"validate select * from t", "(SVAL (SLCT (OBJ STAR) TABL:t))"},
    {"connect to odbc as db (dsn=x)", "(SCON NAME:odbc NAME:db LITC:'dsn=x')"},
    {"execute (create table q) by db", "(SEXE LITC:'create table q' NAME:db)"},
    {"disconnect from db", "(SDIS NAME:db)"},
    {"grant select on t to x", "(SGRT)"},
    {"set option x", "(SSET)"},
    {"commit", "(SCMT)"},
    {"rollback work", "(SRBK)"},
};

// Each row is checked with EXPECT, so one wrong tree does not hide the others, and the statement
// text is added to the failure output to identify the row.
TEST_F(Parser, QueriesBecomeTheirTrees) {
  for (const shape_case& c : kQueries) EXPECT_EQ(tree(c.text), c.tree) << c.text;
}

// Uses the same comparison as the queries; the outermost kind, such as SCRE or SALT, shows which
// statement form was recognised.
TEST_F(Parser, OtherStatementsBecomeTheirTrees) {
  for (const shape_case& c : kOtherStatements) EXPECT_EQ(tree(c.text), c.tree) << c.text;
}

// Lines and columns count from 1, and the column restarts after a newline. The position is usually
// the start of the offending token: in "select a from" the end of the statement is reported at 14,
// one past its 13 characters, and an unclosed string is reported at its opening quote. Two checks
// report a later position: the long libref points at the member name after the dot (14 + 23 + 1 +
// 1 = 39), and the long password points just past the closing parenthesis.
const shape_case kSyntaxErrors[] = {
    {"select from t", "ERROR: Syntax error at line 1 column 8: expected an expression, found \"from\"."},
    {"select a from", "ERROR: Syntax error at line 1 column 14: expected a table name, found the end of the statement."},
    {"create table x (a foo)",
     "ERROR: Syntax error at line 1 column 19: \"FOO\" is not a data type (CHARACTER, CHAR, VARCHAR, NUMERIC, "
     "NUM, DECIMAL, INTEGER, SMALLINT, FLOAT, REAL, DOUBLE PRECISION or DATE)."},
    {"select *\nfrom t where a = 'abc", "ERROR: Syntax error at line 2 column 18: a quoted string is not closed."},
    {"select a from\n  where b", "ERROR: Syntax error at line 2 column 3: expected a table name, found \"where\"."},
    {"select 1 + from t", "ERROR: Syntax error at line 1 column 12: expected an expression, found \"from\"."},
    {"select a from t where a in (1 2)", "ERROR: Syntax error at line 1 column 31: expected \")\", found \"2\"."},
    {"select ab.c.d from t",
     "ERROR: Syntax error at line 1 column 12: expected the end of the statement, found \".\"."},
    {"frobnicate t",
     "ERROR: Syntax error at line 1 column 1: expected a statement (SELECT, CREATE, INSERT, UPDATE, DELETE, "
     "ALTER, DROP, DESCRIBE, ...), found \"frobnicate\"."},
    {"select * from t where d = 'x31feb2020'd", "ERROR: Syntax error at line 1 column 27: the date literal "
     "'x31feb2020'D is not valid."},
    {"select * from averyveryverylonglibref.t",
     "ERROR: Syntax error at line 1 column 39: the libref \"averyveryverylonglibref\" is longer than 8 characters."},
    {"select * from '../x'n", "ERROR: Syntax error at line 1 column 15: a table name cannot contain \"/\", \"\\\" or \"..\"."},
    {"create index 'a\\b'n on t (a)",
     "ERROR: Syntax error at line 1 column 14: an index name cannot contain \"/\", \"\\\" or \"..\"."},
    {"select * from t(pw=waytoolongpassword)", "ERROR: Syntax error at line 1 column 39: a password has at most 8 characters."},
    {"select a from x outer union all select b from y",
     "ERROR: Syntax error at line 1 column 29: OUTER UNION cannot be combined with ALL."},
    {"select * from a left join b", "ERROR: Syntax error at line 1 column 28: expected ON or USING, found the end of the statement."},
    {"select case end from t", "ERROR: Syntax error at line 1 column 13: expected an expression, found \"end\"."},
    {"select * from t where a = '4'x", "ERROR: Syntax error at line 1 column 27: a hexadecimal string needs an even number of digits."},
};

// Works because tree() returns the message when there is no tree. A statement wrongly accepted
// would therefore fail here with its printed tree in the output.
TEST_F(Parser, SyntaxErrorsNameLineColumnAndWhatWasExpected) {
  for (const shape_case& c : kSyntaxErrors) EXPECT_EQ(tree(c.text), c.tree) << c.text;
}

// Each input nests far past the limit of 1200 levels through a different construct: expression
// parentheses, unary minus, parentheses in FROM, and NOT. Every recursive path of the grammar
// needs to count its depth, since one that did not would use stack in proportion to the input.
TEST_F(Parser, DeepNestingIsASyntaxErrorNotACrash) {
  std::string nots;
  for (int i = 0; i < 2000; ++i) nots += "not ";
  for (const std::string& text : {"select " + std::string(20000, '(') + "1",
                                   "select " + std::string(20000, '-') + "1",
                                   "select * from " + std::string(20000, '(') + "t",
                                   "select * from t where " + nots + "a"}) {
    std::string r = tree(text);
    // Only part of the message is matched, as the line and column depend on where each construct
    // reaches the limit.
    EXPECT_NE(r.find("the statement is nested too deeply"), std::string::npos) << r.substr(0, 100);
  }
  // Moderate nesting is fine.
  EXPECT_EQ(tree("select ((((1))))"), "(SSEL (SLCT (OBJ LITN:1)))");
}

// The two bounds: 1200 levels of the grammar calling itself (the query and the select
// item are two of them) and a tree 2000 nodes deep (SSEL, SLCT and OBJ above a select
// item count). A statement at a bound parses, one level more is the syntax error.
TEST_F(Parser, NestingBoundsAreExact) {
  // Builds terms operands joined by terms - 1 operators: chain("+", 3) gives "a+a+a".
  auto chain = [](const std::string& op, int terms) {
    std::string s = "a";
    for (int i = 1; i < terms; ++i) s += op + "a";
    return s;
  };
  // Puts n copies of open before inner and n copies of close after it. Prefix operators pass an
  // empty close, so wrap("-", "a", "", 2) gives "--a".
  auto wrap = [](const std::string& open, const std::string& inner, const std::string& close, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += inner;
    for (int i = 0; i < n; ++i) s += close;
    return s;
  };
  // Parentheses, minus, NOT and "**" meet the grammar limit: 1198 wrappers plus the two fixed
  // levels make 1200. "**" belongs with them because it groups to the right, so 1199 terms nest
  // 1198 operators. "+" groups to the left and meets the tree limit instead: 1997 terms give a
  // subtree 1997 deep, and three nodes above make 2000. Under ORDER BY four nodes stand above the
  // expression (SSEL, SORT, ORDR, ASC), so the largest count there is 1996. The 60000 AND terms
  // pass since they are siblings, adding width and no depth.
  const struct {
    std::string text;
    bool parses;
  } cases[] = {
      {"select " + wrap("(", "a", ")", 1198), true},
      {"select " + wrap("(", "a", ")", 1199), false},
      {"select " + wrap("-", "a", "", 1198), true},
      {"select " + wrap("-", "a", "", 1199), false},
      {"select * from t where " + wrap("not ", "a", "", 1198), true},
      {"select * from t where " + wrap("not ", "a", "", 1199), false},
      {"select " + chain("**", 1199), true},
      {"select " + chain("**", 1200), false},
      {"select " + chain("+", 1997), true},
      {"select " + chain("+", 1998), false},
      {"select " + chain("||", 1998), false},
      {"select " + chain("*", 60000), false},
      {"select * from t where " + chain(" and ", 60000), true},  // one flat LAND
      {"select * from t order by " + chain("-", 1996), true},
      {"select * from t order by " + chain("-", 1997), false},
  };
  for (const auto& c : cases) {
    // Parsed only: the test's tree printer is recursive.
    parse_error_info e;
    sql_node* t = parse_statement_text(nullptr, c.text, &e);
    // Empty on success, so the searches below find nothing in it and a parsed case counts as not
    // too deep.
    const std::string r = t == nullptr ? e.message : "";
    if (t != nullptr) qen::host::nodes::free_tree(nullptr, &t);
    const bool deep = r.find("the statement is nested too deeply") != std::string::npos;
    // The text is cut to 60 characters because the longest case runs to about 360000; its size is
    // printed to tell apart cases that begin alike.
    EXPECT_EQ(!deep, c.parses) << c.text.substr(0, 60) << " ... (" << c.text.size() << " characters): "
                               << r.substr(0, 100);
    // The check above only rules out the nesting error. Without this one, a case meant to parse
    // could fail with some other syntax error and still pass.
    if (c.parses) {
      EXPECT_EQ(r.rfind("ERROR", 0), std::string::npos) << r.substr(0, 100);
    }
  }
}

// Password options are taken out of the table's option text and kept in a separate structure,
// while the other options stay as written. The statement mixes both kinds, with a quoted and an
// unquoted password, to show that just keep=(a) remains.
TEST_F(Parser, PasswordsNeverStayInTheOptionsText) {
  parse_error_info e;
  sql_node* t = parse_statement_text(nullptr, "select * from t(pw=secret read='r2' keep=(a))", &e);
  ASSERT_NE(t, nullptr) << e.message;
  // Slot 0 of the statement node is the SLCT, and slot 1 of that is the FROM item, here a single
  // table with no FROM node around it.
  const sql_node* tabl = qen::host::nodes::get(qen::host::nodes::get(t, 0), 1);
  // Has to hold before as_tabl, which reads the node as a table leaf.
  ASSERT_EQ(tabl->kind, NK_TABL);
  const leaf_tabl* p = as_tabl(tabl);
  EXPECT_EQ(std::string(p->options, p->options_length), "keep=(a)");
  ASSERT_NE(p->passwords, nullptr);
  // PW= supplies several entries and the later READ= replaces just the first, so entry 1 still
  // holds "secret". Values are blank-padded to 8 characters, hence the explicit length in the
  // comparison.
  EXPECT_EQ(std::string(p->passwords->entry[0].value, 8), "r2      ");  // READ= after PW=
  EXPECT_EQ(std::string(p->passwords->entry[1].value, 8), "secret  ");
  EXPECT_EQ(p->passwords->entry[2].kind, 1);
  qen::host::nodes::free_tree(nullptr, &t);
}

// Naming a dictionary table as a target is not a syntax error: the parse succeeds and the refusal
// is recorded as a flag on the target node, so code using the tree has to look at
// NF_TARGET_REFUSED.
TEST_F(Parser, TargetsNamingDictionaryTablesAreRefused) {
  for (const char* text : {"delete from dictionary.tables", "update dictionary.columns as c set a = 1",
                           "insert into dictionary.tables values (1)"}) {
    parse_error_info e;
    sql_node* t = parse_statement_text(nullptr, text, &e);
    ASSERT_NE(t, nullptr) << e.message;
    // DELETE, UPDATE and INSERT all keep their target in slot 1 of the SLCT, so one path serves
    // the three statements. For an aliased target, as in the UPDATE, the flag is read from the
    // outer node in that slot.
    const sql_node* target = qen::host::nodes::get(qen::host::nodes::get(t, 0), 1);
    EXPECT_TRUE(target->flags & NF_TARGET_REFUSED) << text;
    qen::host::nodes::free_tree(nullptr, &t);
  }
  parse_error_info e;
  // The member name is again "tables" but the libref is work, which shows that the name alone does
  // not cause the refusal.
  sql_node* t = parse_statement_text(nullptr, "delete from work.tables", &e);
  EXPECT_FALSE(qen::host::nodes::get(qen::host::nodes::get(t, 0), 1)->flags & NF_TARGET_REFUSED);
  qen::host::nodes::free_tree(nullptr, &t);
}

// A predicate comes back as the bare condition, with no SSEL or SLCT around it. NOT binds more
// loosely than IS MISSING, so "not z is missing" becomes LNOT over ISNL. The date counts days from
// 01jan1960: 40 years * 365 + 10 leap days = 14610, printed with the date mark /1.
TEST_F(Parser, PredicateTextParsesAsACondition) {
  parse_error_info e;
  sql_node* t = qen::host::parser::parse_predicate(
      nullptr, "x in ('a', \"b\") and (y between 1 and 2 or not z is missing) and d = '01jan2000'd", &e);
  ASSERT_NE(t, nullptr) << e.message;
  EXPECT_EQ(parser_test::print(t),
            "(LAND (IN NAME:x (SET LITC:'a' LITC:'b')) (LOR (BETW NAME:y LITN:1 LITN:2) (LNOT (ISNL NAME:z))) "
            "(CEQ NAME:d LITN:14610/1))");
  qen::host::nodes::free_tree(nullptr, &t);
  // The condition has to use up the whole text. "x = 1" is complete by itself, so the error is
  // placed at the first leftover word, in column 7.
  EXPECT_EQ(qen::host::parser::parse_predicate(nullptr, "x = 1 select", &e), nullptr);
  EXPECT_EQ(e.message, "ERROR: Syntax error at line 1 column 7: expected the end of the condition, found \"select\".");
}

// The service hands its tree out twice, through the out parameter and in the control block's
// parse_tree, and both must be the same pointer. IS MISSING yields the same ISNL node as IS NULL
// does in a statement.
TEST_F(Parser, PredicateServiceOverwritesTheParserTree) {
  auto gcb = std::make_unique<SQLGCB>();
  const char text[] = "NOT(x IN('a','b')) OR x IS MISSING";
  sql_node* tree = nullptr;
  // The length is passed separately and leaves out the terminating zero, hence sizeof text - 1.
  ASSERT_EQ(xowypars(gcb.get(), text, sizeof text - 1, &tree), 0);
  EXPECT_EQ(gcb->parse_tree, tree);
  EXPECT_EQ(parser_test::print(tree), "(LOR (LNOT (IN NAME:x (SET LITC:'a' LITC:'b'))) (ISNL NAME:x))");
  // The out pointer still holds the first tree at this call. On a syntax error the service must
  // set it to null, so a caller cannot mistake the old tree for the result.
  EXPECT_EQ(xowypars(gcb.get(), "x = (", 5, &tree), kPredicateSyntax);
  EXPECT_EQ(tree, nullptr);
}

}  // namespace
