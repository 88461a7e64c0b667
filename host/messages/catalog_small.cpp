// The small catalogs: 58 (list limits), 127 (sort notes), 453 (descriptions of the
// dictionary-table columns and object words, by message key) and 578 (reasons why the
// database text generator refused a part of a query).
#include "host/messages/catalog.h"

namespace qen::host {
namespace {

// The %d takes one int, which the caller must pass when it formats this text; changing the
// conversion means changing those callers too. 70 is the one number this catalog knows, and
// message_text returns null for the rest.
const catalog_entry k58[] = {
    {70, "ERROR: A list cannot hold more than %d items."},
};

// This text has no conversion, so it is formatted without arguments.
const catalog_entry k127[] = {
    {45, "NOTE: SQL is using its own sort routine."},
};

// Keys 1.. describe dictionary-table columns; a text that starts with '%' holds a
// format name, an informat name and a label, separated by blanks.
const catalog_entry k453[] = {
    {1, "Library Name"},
    {2, "Member Name"},
    {3, "Member Type"},
    {4, "Column Name"},
    {5, "Column Type"},
    {6, "Column Length"},
    {7, "Column Position"},
    {8, "Column Number in Table"},
    {9, "Column Label"},
    {10, "Column Format"},
    {11, "Column Informat"},
    {12, "Column Index Type"},
    {13, "Index Name"},
    {14, "Number of Rows"},
    {15, "%DATETIME. DATETIME. Date Created"},
    {16, "%DATETIME. DATETIME. Date Modified"},
    {17, "Table Label"},
    {18, "Engine Name"},
    {19, "Number of Columns"},
    {20, "Option Name"},
    {21, "Option Setting"},
    {22, "Option Description"},
    {23, "Macro Variable Name"},
    {24, "Macro Variable Value"},
    {25, "Macro Scope"},
    {26, "Constraint Name"},
    {27, "Constraint Type"},
    {28, "Format Name"},
    {29, "Title Number"},
    {30, "Title Text"},
};

// Why the database text generator left a part of a query to the host.
const catalog_entry k578[] = {
    {92, "The statement cannot be written in the dialect of this database."},
    {93, "The table options cannot be passed to the database."},
    {94, "The table name cannot be written for the database."},
    {95, "The date or day-interval literal cannot be written for the database."},
    {96, "The time literal cannot be written for the database."},
    {97, "The datetime literal cannot be written for the database."},
    {98, "The column name cannot be written for the database."},
    {99, "The function has no equivalent in the database."},
    {100, "The database cannot nest an outer join inside another join."},
    {101, "The database cannot nest an outer join inside an inner join."},
    {102, "The database cannot nest joins inside an outer join."},
    {103, "An outer join cannot be passed in a view definition."},
    {105, "The character literal cannot be written for the database."},
    {107, "The database cannot take a full join in this form."},
    {108, "The column alias cannot be written for the database."},
    {109, "The join condition is not a single equality."},
    {110, "An operand of the join condition is not a column."},
    {111, "The operands of the join condition do not come from the two sides of the join."},
    {113, "The function call cannot be written for the database."},
    {114, "A column of the join condition is of a kind the database cannot take."},
    {115, "A part of the statement has no text form for the database."},
    {116, "The operator is evaluated by the host: the database has no equivalent."},
    {117, "A comparison with a missing value means something else in the database."},
    {118, "The subqueries are nested too deeply to be written for the database."},
    {119, "An item of the IN list cannot be written for the database."},
    {120, "The number cannot be written for the database."},
    {121, "This form of statement is not written for a database."},
    {122, "A step of the query has no text form for the database."},
    {123, "The database has no EXCEPT operator."},
    {124, "The database cannot take a WHERE clause here."},
    {125, "A condition of the table scan would be lost outside a query."},
    {126, "The reference to a column of an enclosing query cannot be resolved."},
    {127, "A condition on the optional side of an outer join cannot be placed for the database."},
    {128, "The statement needs the DBIDIRECTEXEC option to go to the database."},
    {129, "The database cannot take an alias on the table of a DELETE."},
    {130, "Character values are compared otherwise in the database."},
    {131, "A computed column without a name would be named otherwise by the database."},
    {132, "The database cannot take an alias on the table of an UPDATE."},
    {133, "The host joins character values with their padding blanks; the database would not."},
    {134, "A value would be stored otherwise than the host stores it in its column."},
    {150, "The rows of the set operation cannot be ordered for the database as the host orders them."},
    {151, "The database has no ALL form of EXCEPT and INTERSECT."},
    {160, "A subquery used as a value may give more than one row, which the host does not allow."},
    {161, "The subquery of the IN condition cannot be written with the host's rules for missing values."},
    {162, "A comparison with ANY or ALL is evaluated by the host."},
    {163, "Two tables of the query have one qualifier: a column of the enclosing query would be read as the subquery's own."},
    {164, "Character values would be grouped or ordered otherwise by the database."},
    {175, "EXCEPT ALL keeps a value by how often it occurs: the comparison with its rows is evaluated by the host."},
    {176, "A comparison with ANY or ALL over INTERSECT or EXCEPT is evaluated by the host."},
    {177, "A set operation by CORRESPONDING in a subquery is evaluated by the host."},
    {178, "A grouped character column cannot be compared in the HAVING clause of this database."},
    {195, "The database would deliver the smallest or largest date or time as text, which the host cannot read as its value."},
    {196, "The database would read a backslash of the LIKE pattern as an escape character."},
    {197, "A number the database computes for a set operation would be compared as text with the other operands."},
    {198, "The database would read the name of a column it may not find as a text."},
};

}  // namespace

// The row count comes from the array's own size, so a new row needs no other change here. That
// works only where the array itself is in scope, since sizeof a pointer would give a wrong count.
// The table returned points into constant static storage: it stays valid for the whole run and
// nobody frees it. message_text picks the table by its own switch and does not read the catalog
// member, so a new catalog needs a function like these, its declaration in catalog.h and a case in
// that switch.
catalog_table catalog_58() { return {58, k58, sizeof k58 / sizeof k58[0]}; }
// With a single row the search still needs its two final tests. For 44 the lower bound is row 45,
// whose number differs, and for 46 it is the end of the table; both give null, and only 45 gives
// the text.
catalog_table catalog_127() { return {127, k127, sizeof k127 / sizeof k127[0]}; }
// The keys run from 1 to 30 without a gap, yet a row is found by its number and not by its
// position, so a gap would do no harm. In rows 15 and 16 only the first two blanks separate parts,
// because the label has blanks of its own: row 15 splits into DATETIME., DATETIME. and Date
// Created.
catalog_table catalog_453() { return {453, k453, sizeof k453 / sizeof k453[0]}; }
// Rows must stay in ascending order of number, because message_text does a binary search: a row
// added out of place may not be found, or may hide others. Of two rows with one number only the
// first would be returned. Gaps are allowed: 104 is not in the table, so the search stops at 105,
// sees another number and returns null. These texts hold no percent sign and so take no arguments;
// a literal one would have to be doubled for the formatter.
catalog_table catalog_578() { return {578, k578, sizeof k578 / sizeof k578[0]}; }

}  // namespace qen::host
