test resource: installed/Things/Oils/Meadow.y
