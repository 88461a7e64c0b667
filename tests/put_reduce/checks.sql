/* Comparisons on PUT that the reduction rewrites. The table holds the values the labels
   name, their neighbours, missing values and a date outside the two-digit-year window. */
create table t (id num, x num, dt num format=date9., tm num format=time8., c char(3));
insert into t
  values (1, 1, '05MAR2005'd, '10:30:00't, 'A')
  values (2, 3, '06MAR2005'd, '10:30:59't, 'B')
  values (3, 3.5, '04MAR2005'd, '10:31:00't, 'b')
  values (4, 4, '01APR2005'd, '10:29:59't, 'AB')
  values (5, 6, '30JUN2005'd, '22:30:00't, ' A')
  values (6, 7, '01JUL2005'd, 0, '')
  values (7, ., '05MAR2019'd, ., 'C')
  values (8, .A, '05MAR1921'd, '23:59:59't, 'c')
  values (9, 1.5, '05MAR1919'd, '10:30:30't, 'A')
  values (10, -2, ., 124200, 'D')
  values (11, 2, 1e7, -37800, 'B');
select id from t where put(dt, date9.) = '05MAR2005';
select id from t where put(dt, date9.) ne '05MAR2005';
select id from t where put(dt, date9.) in ('05MAR2005', '30JUN2005', 'nonsense');
select id from t where put(dt, date9.) = '5MAR2005';
select id from t where put(tm, time5.) = '10:30';
select id from t where put(tm, time5.) = '34:30';
select id from t where put(dt, monyy7.) = 'MAR2005';
select id from t where put(dt, yyq6.) = '2005Q2';
select id from t where put(dt, date7.) = '05MAR19';
select id from t where put(dt, date7.) = '05MAR21';
select id from t where put(dt, weekdate3.) = 'Sat';
select id from t where upcase(put(dt, worddate18.)) = '    MARCH 5, 2005';
select id from t where put(x, grade.) = 'A';
select id from t where put(x, grade.) = 'B';
select id from t where put(x, grade.) = 'C';
select id from t where put(x, grade.) ne 'A';
select id from t where put(x, grade.) ne 'C';
select id from t where put(x, grade.) in ('A', 'C');
select id from t where put(x, grade.) not in ('A', 'B');
select id from t where put(x, grade.) between 'B' and 'C';
select id from t where put(x, grade.) like '_';
select id from t where upcase(put(x, grade.)) = 'a';
select id from t where put(x, lowfmt.) = 'NEG';
select id from t where put(x, lowfmt.) ne 'NEG';
select id from t where put(x, lowfmt.) = 'MISS';
select id from t where put(c, $kind.) = 'letter A';
select id from t where put(c, $kind.) = 'other';
select id from t where put(c, $kind.) ne 'letter A';
select id from t where put(c, $kindb.) = 'C';
select id from t where put(c, $kindb.) = 'x';
select id from t where strip(put(x, best12.)) = '1.50';
select id from t where strip(put(x, best12.)) = '1.5';
select id from t where strip(put(x, best12.)) = 'A';
select id from t where put(x, best12.) = '1.5';
select id from t where put(c, $char2.) = 'A';
select id from t where strip(put(c, $char3.)) = 'A';
select id from t where put(5, grade.) = 'B' and put(x, grade.) = 'B';
select id from t where put(x + 1, grade.) = 'A';
select id from t where put(x * 2, grade.) ne 'B';
select id from t where put(dt - 1, date9.) = '05MAR2005';
select id from t where put(tm, time5.) = '10:30' and put(dt, date9.) in ('05MAR2005', '06MAR2005');
select id from t where put(dt, date9.) = '05MAR2005' or put(x, grade.) = 'B';
select id from t where put(id, grade.) = 'A' and id in (select id from t where put(x, grade.) = 'A');
select id, count(*) as n from t group by id having put(id, grade.) = 'B';
/* The expression pass: PUT inside a condition is tried with every label. */
select id from t where substr(put(x, grade.), 1, 1) = 'A';
select id from t where put(x, grade.) || 'x' = 'Cx';
select id from t where lowcase(put(x, grade.)) in ('a', 'b');
select id from t where put(c, $kind.) || '!' = 'other!';
select id from t where put(x + 1, grade.) || '' ne 'B';
select id from t where case when put(x, grade.) = 'A' then 1 else 0 end = 1;
select id from t where put(x, lowfmt.) || '' = 'MISS' and put(dt, date9.) || '' = '05MAR2005';
/* PUT over a character literal folds before the comparison is reduced; an empty table. */
select id from t where put(c, $char2.) = put('AB', $char2.);
create table e (x num, c char(3));
select x from e where put(x, grade.) in ('A', 'C') or put(c, $kind.) = 'low';
/* Shown without the picture: a date the width cannot hold, a negative time. */
select id from t where put(dt, date9.) = '*********';
select id from t where put(tm, time6.) = '-10:30';
/* Labels that only single values show become an IN list of those values; without
   OTHER, a value outside every range is shown as itself, missing ones as '.'. */
select id from t where put(x, sizes.) = 'S';
select id from t where put(x, sizes.) ne 'S';
select id from t where put(x, sizes.) = 'M';
select id from t where put(c, $vowel3.) = 'V';
select id from t where put(c, $vowel3.) ne 'K';
select id from t where put(c, $vowel3.) = 'D';
/* Locale formats read back through the current locale's (en_US) pictures and names,
   then through the fixed pictures the host writes them with. */
select id from t where strip(put(dt, nldate20.)) = 'March 5, 2005';
select id from t where put(dt, nldate20.) = '       March 5, 2005';
select id from t where put(dt, nldate20.) = 'March 5, 2005';
select id from t where strip(put(dt, nldate12.)) = 'Mar 5, 2005';
select id from t where upcase(strip(put(dt, nldatew.))) = 'SATURDAY, MARCH 5, 2005';
select id from t where strip(put(dt, nldatemn.)) = 'June';
select id from t where strip(put(dt, nldatewn.)) ne 'Saturday';
select id from t where put(dt, nldateym.) = '2005M03';
select id from t where strip(put(tm, nltime.)) = '10:30:00';
select id from t where strip(put(tm, nltimap.)) = '10:30:59 AM';
/* Language date formats with their languages' names; a name the width cuts short
   names its month or weekday when no other begins the same way. */
select id from t where put(dt, engdfde9.) = '05MAR2005';
select id from t where put(dt, engdfde7.) = '05MAR19';
select id from t where strip(put(dt, nlddfwkx29.)) = 'Zaterdag, 5 Maart 2005';
select id from t where upcase(strip(put(dt, afrdfwdx.))) = '5 MAART 2005';
select id from t where put(dt, afrdfmy7.) = 'MRT2005';
select id from t where put(dt, nlddfmy7.) in ('MRT2005', 'JUN2005', 'MAR2005');
select id from t where strip(put(dt, engdfdwn.)) = 'Saturday';
select id from t where put(dt, afrdfdwn3.) = 'Sat';
select id from t where put(dt, engdfmn2.) = 'Ju';
select id from t where put(dt, engdfdn.) = '6';
/* Languages whose month names are held (their formats without weekday names). */
select id from t where put(dt, dandfmn9.) = '    Marts';
select id from t where upcase(strip(put(dt, itadfwdx.))) = '5 MARZO 2005';
select id from t where put(dt, espdfmy7.) in ('JUN2005', 'ENE2005');
select id from t where put(dt, svedfde7.) = '05MAR19';
select id from t where strip(put(dt, nordfmn.)) = 'Juni';
select id from t where put(dt, macdfmy7.) ne 'MAR2005';
/* EUR has no language formats of its own in the reduction's list: left as it is. */
select id from t where put(dt, eurdfdd10.) = '05.03.2005';
select id from t where put(dt, monname3.) = 'Jun';
select id from t where put(dt, downame3.) = 'Sat';
select id from t where strip(put(dt, monname2.)) = 'Ju';
/* A datetime's weekday and date as DTWKDATX writes them; the day of the year. */
create table d (id num, ts num);
insert into d
  values (1, '05MAR2005:10:30:00'dt)
  values (2, '06MAR2005:00:00:00'dt)
  values (3, '05MAR2005:23:59:59'dt)
  values (4, '12MAR2005:08:00:00'dt)
  values (5, .)
  values (6, '05MAR2005:00:00:00'dt);
select id from d where strip(put(ts, dtwkdatx.)) = 'Saturday, 5 March 2005';
select id from d where put(ts, dtwkdatx3.) = 'Sat';
select id from d where strip(put(ts, dtwkdatx17.)) = 'Sat, 5 Mar 2005';
select id from t where strip(put(dt, julday3.)) = '64';
select id from t where put(dt, julday3.) in (' 63', ' 65');
/* Names in labels: read up to a blank, digit, comma or a hyphen before a digit; a
   character other than a letter is no letter of any name; DATE writes its months in
   capitals, WORDDATX with only the first letter in capitals. */
select id from t where put(dt, date11.) = '05-MAR-2005';
select id from t where put(dt, date9.) = '05Mar2005';
select id from t where put(dt, monname9.) = '    Ma!ch';
select id from t where strip(put(dt, worddatx12.)) = '5 MAR 2005';
select id from t where strip(put(dt, worddatx12.)) = '5 Mar 2005';
/* A multilabel format with more labels for one range than a label buffer's usual room:
   PUT shows the first. */
select id from t where put(x, manyml.) = 'a';
select id from t where put(x, manyml.) = 'm1';
select id from t where put(x, manyml.) ne 'm2';
