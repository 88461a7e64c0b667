/* SELECT INTO: a plain target takes the first row's formatted value with its blanks;
   SEPARATED BY gathers every row (trimmed unless NOTRIM); a range :a1 - :a9 takes one row
   each and leaves the rest unset; no row selected (message 717) sets nothing. */
create table p (name char(8), age num, city char(10));
insert into p values ('Ann', 31, 'Oslo') values ('Bob', 25, 'Rome')
              values ('Cy', ., ' ') values ('Dee', 40, 'Lima');
select name, age into :n1 - :n9, :a1 - :a9 from p;
%put SQLOBS=&SQLOBS n1=&n1 n2=&n2 n3=&n3 n4=&n4 a1=&a1 a2=&a2 a3=&a3 a4=&a4;
%put n5=&n5;
select name into :few1 - :few2 from p;
%put SQLOBS=&SQLOBS few1=&few1 few2=&few2;
%put few3=&few3;
select name into :list separated by ', ' from p;
%put SQLOBS=&SQLOBS list=[&list];
select age into :ages separated by ' ' from p;
%put SQLOBS=&SQLOBS ages=[&ages];
select city into :cities separated by ',' from p;
%put SQLOBS=&SQLOBS cities=[&cities];
select name into :padded separated by '|' notrim from p;
%put SQLOBS=&SQLOBS padded=[&padded];
select city into :c1 - :c4 notrim from p;
%put SQLOBS=&SQLOBS c3=[&c3] c4=[&c4];
select name into :first from p where age < 35;
%put SQLOBS=&SQLOBS first=[&first];
select name into :whole notrim from p where age = 25;
%put SQLOBS=&SQLOBS whole=[&whole];
select age into :agex from p where name = 'Cy';
%put SQLOBS=&SQLOBS agex=[&agex];
select name, age into :one, :two from p where age > 30;
%put SQLOBS=&SQLOBS one=[&one] two=[&two];
select name into :first from p where age > 100;
%put SQLRC=&SQLRC SQLOBS=&SQLOBS first=[&first];
select name into :list separated by ', ' from p where age > 100;
%put SQLOBS=&SQLOBS list=[&list];
select name into :b3 - :b1 from p;
%put SQLOBS=&SQLOBS;
