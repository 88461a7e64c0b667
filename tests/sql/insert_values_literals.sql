-- qensql: --no-error-stop --print-text
/* INSERT ... VALUES lists of literals beside lists that need their values worked out:
   negative numbers (the minus folded into the number), '' and missing values, more rows
   and more columns than one node block holds (15), a list whose values typing folds
   (2 * 3, -(4)), one with function calls and a concatenation, and lists refused at their
   17th row (a wrong type, too few and too many values), each error naming the row and
   value as for any list. The logged statement texts show every row. Rows checked with
   sqlite3 on the same statements ('' is one blank here, a missing value NULL there). */
create table w (a num, b char(4), c num);
insert into w values (-1, '', -2.5) values (+3, 'x', .) values (0, ' ', -0);
insert into w values
  (1, 'r1', -1.5), (2, 'r2', -2.5), (3, 'r3', -3.5), (4, 'r4', -4.5), (5, 'r5', -5.5),
  (6, 'r6', -6.5), (7, 'r7', -7.5), (8, 'r8', -8.5), (9, 'r9', -9.5), (10, 'r10', -10.5),
  (11, 'r11', -11.5), (12, 'r12', -12.5), (13, 'r13', -13.5), (14, 'r14', -14.5), (15, 'r15', -15.5),
  (16, 'r16', -16.5), (17, 'r17', -17.5), (18, 'r18', -18.5), (19, 'r19', -19.5), (20, 'r20', -20.5);
insert into w values (2 * 3, 'z', -(4)), (-7, 'h', 1e3);
insert into w values (8, 'f' || 'g', length('abc')), (9, upcase('h'), 0);
insert into w values
  (1, 'q1', 1), (2, 'q2', 2), (3, 'q3', 3), (4, 'q4', 4),
  (5, 'q5', 5), (6, 'q6', 6), (7, 'q7', 7), (8, 'q8', 8),
  (9, 'q9', 9), (10, 'q10', 10), (11, 'q11', 11), (12, 'q12', 12),
  (13, 'q13', 13), (14, 'q14', 14), (15, 'q15', 15), (16, 'q16', 16),
  (17, 18, 19);
insert into w values
  (1, 'q1', 1), (2, 'q2', 2), (3, 'q3', 3), (4, 'q4', 4),
  (5, 'q5', 5), (6, 'q6', 6), (7, 'q7', 7), (8, 'q8', 8),
  (9, 'q9', 9), (10, 'q10', 10), (11, 'q11', 11), (12, 'q12', 12),
  (13, 'q13', 13), (14, 'q14', 14), (15, 'q15', 15), (16, 'q16', 16),
  (17, 'short');
insert into w values
  (1, 'q1', 1), (2, 'q2', 2), (3, 'q3', 3), (4, 'q4', 4),
  (5, 'q5', 5), (6, 'q6', 6), (7, 'q7', 7), (8, 'q8', 8),
  (9, 'q9', 9), (10, 'q10', 10), (11, 'q11', 11), (12, 'q12', 12),
  (13, 'q13', 13), (14, 'q14', 14), (15, 'q15', 15), (16, 'q16', 16),
  (17, 'long', 1, 2);
select * from w;
create table wide (c1 num, c2 num, c3 num, c4 num, c5 num, c6 num, c7 num, c8 num, c9 num, c10 num, c11 num, c12 num, c13 num, c14 num, c15 num, c16 num, c17 num);
insert into wide values (-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, -17)
  values (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17);
select * from wide;

