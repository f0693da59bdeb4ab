[-≠≠RRRRRRRRRyèäP]
ItemNo=-3,2200,300,80
ItemJlig2,3,10
ItemSize=100,200,300,80
ItemAlign=5,1,4,0

[V[-≠≠RRRRRRRRRyèäò]
ItemNo=-3,2200,300,80
ItemJlig2,3,10
ItemSize=100,200,300,80
ItemAlign=5,1,4,l]e
Item[