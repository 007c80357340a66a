// The kit starts empty; its components arrive one file each.
