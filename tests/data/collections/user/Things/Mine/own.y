test resource: user/Things/Mine/own.y
