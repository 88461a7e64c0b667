# Independent answers for implicit_setop.sql, to check its listings by: the set operations
# computed over the same rows in Python with the host's rules (a missing value equals a
# missing value and sorts first; set operations give their rows sorted by every column).
from collections import Counter
s1=[(3,1.0,'a'),(1,2.0,'a  '),(None,5.0,'Bee'),(1,2.0,'b'),(2,None,None),(3,0.0,'bee'),(4,1.0,'x'),(-1,1e-20,'y')]
s2=[(2,None,'a'),(9,9.0,'bee'),(1,2.0,'a'),(None,4.0,None),(3,1.0,'b  '),(3,1.0,'z'),(0,1.0,'Bee'),(-1,1e-20,'y'),(8,8.0,'   ')]
s3=[(9,9.0),(None,4.0),(7,7.0),(3,1.0)]
def key(r): return tuple((x is not None, x if x is not None else 0) for x in r)
def srt(rows): return sorted(rows,key=key)
def union(a,b): return srt(set(a)|set(b))
def exc(a,b): return srt(set(a)-set(b))
def nsct(a,b): return srt(set(a)&set(b))
def xall(a,b): return srt(list((Counter(a)-Counter(b)).elements()))
def nall(a,b): return srt(list((Counter(a)&Counter(b)).elements()))
kv1=[(k,v) for k,v,s in s1]; kv2=[(k,v) for k,v,s in s2]
def fmt(x):
    if x is None: return '.'
    if isinstance(x, str): return x
    if x==1e-20: return '1E-20'
    return str(int(x)) if float(x).is_integer() else str(x)
def show(name,rows): print(name,' | '.join(','.join(fmt(x) for x in r) for r in rows))
show('union',union(kv1,kv2))
show('except',exc(kv1,kv2))
show('intersect',nsct(kv1,kv2))
u=union([(v,k) for k,v in kv1],[(v,k) for k,v in kv2])
# order by k desc (missing last when descending), ties by the union's order
u2=sorted(u,key=lambda r:(r[1] is not None, r[1] if r[1] is not None else 0),reverse=True)
# stable reverse: python's reverse=True keeps stability for equal keys
show('union by k desc',u2)
show('union by 2',sorted(union(kv1,kv2),key=lambda r:key((r[1],))))
def plus(r): return None if r[0] is None or r[1] is None else r[0]+r[1]
show('union by k + v, k, v',sorted(union(kv1,kv2),key=lambda r:key((plus(r),)+r)))
show('except all',xall(kv1,kv2))
show('intersect all',nall([(k,) for k,v in kv1],[(k,) for k,v in kv2]))
ua=kv1+kv2
show('union all by k, v desc',sorted(sorted(ua,key=lambda r:key((r[1],)),reverse=True),key=lambda r:key((r[0],))))
ua3=kv1+s3
show('union all s3 by k',sorted(ua3,key=lambda r:key((r[0],))))
show('nested',union([(k,) for k,v in kv1],exc([(k,) for k,v in kv2],[(k,) for k,v in s3])))
def eq(a,b): return a==b  # missing equals missing in the host's join
j=[(a[0],b[1]) for a in s1 for b in s2 if eq(a[0],b[0]) and eq(a[1],b[1])]
show('join intersect',nsct(j,[(k,v) for k,v in s3 if k is not None and k>0]))
j2=[(a[0],b[1]) for a in s1 for b in s2 if eq(a[0],b[0])]
show('join union',union(j2,[(k,v) for k,v in s3 if k is not None and k>0]))
ks=set([k for k,v in kv1]+[k for k,v in kv2]); print('count sum',len(ks),sum(k for k in ks if k is not None))
cs=set([(s or '').rstrip() for k,v,s in s1]+[(s or '').rstrip() for k,v,s in s2]); print('chars',sorted(cs))
show('except native s3',exc(kv1,s3))
k1=[(k,) for k,v in kv1]; k2=[(k,) for k,v in kv2]; k3=[(k,) for k,v in s3]
show('union intersect',union(k1,nsct(k2,k3)))
show('(union) intersect',nsct(union(k1,k2),k3))
show('except except',exc(exc(k1,k2),k3))
print('union all union all',[r[0] for r in k1+k2+[(k,) for k,v in s3 if k is not None and k>3]])
print('in except',sorted(k for (k,) in k1 if k is not None and (k,) in set(exc(k2,k3))))
show('distinct union all',srt(set(k1))+k3)
# Character values without their trailing blanks, compared and ordered by their bytes; a
# missing value is the blank value and sorts first.
def c(x): return (x or '').rstrip()
c1=[(c(s),) for k,v,s in s1]; c2=[(c(s),) for k,v,s in s2]
print('chars union',[r[0] for r in sorted(set(c1)|set(c2))])
print('chars except',[r[0] for r in sorted(set(c1)-set(c2))])
sk1=[(c(s),k) for k,v,s in s1]; sk2=[(c(s),k) for k,v,s in s2]
show('chars intersect',nsct(sk1,sk2))
show('chars union all by s desc, k',sorted(sorted(sk1+sk2,key=lambda r:key((r[1],))),key=lambda r:r[0],reverse=True))
g=Counter(x for (x,) in c1)
show('chars group union',union([(x,n) for x,n in g.items()],[(x,1) for (x,) in c2]))
u=sorted(set(c1)|set(c2)); nb=[x for (x,) in u if x]
print('chars summary', len(u), len(nb))
